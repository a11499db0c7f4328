#include <sys/stat.h>

#include <QFile>
#include <QTest>

#include "storage/settings.h"
#include "support/permissions.h"
#include "support/plantedfile.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

Settings Defaults() {
    Settings s;
    s.Port = "2";
    s.Baudrate = "2400";
    s.Datenbits = "8";
    s.Stopbits = "1";
    s.Paritaet = "keine";
    s.Handshake = "kein";
    s.Initstring = "ATDT";
    s.Rufnummer = "01681";
    s.UmbNummer = "01680";
    s.PauseRuf = 27;
    s.PauseUmb = 32;
    s.SCALLNr = "1234567";
    return s;
}

// Every field set to something no default equals, to see that loading overwrites each one.
Settings Stale() {
    Settings s;
    s.Port = s.Baudrate = s.Datenbits = s.Stopbits = s.Paritaet = s.Handshake = s.Initstring =
        s.Rufnummer = s.UmbNummer = s.SCALLNr = s.Modeminit = "alt";
    s.PauseRuf = s.PauseUmb = -1;
    s.Wahlversuche = s.Wahlabstand = -1;
    return s;
}

}  // namespace

class SettingsTest : public QObject {
    Q_OBJECT

  private slots:
    void missingFileGivesDefaults();
    void unreadableFileGivesNoDefaults_data();
    void unreadableFileGivesNoDefaults();
    void unreadableForUs();
    void readsEveryKey();
    void emptyValueStaysEmpty();
    void pauseValues_data();
    void pauseValues();
    void modemInit_data();
    void modemInit();
    void redial_data();
    void redial();
};

void SettingsTest::missingFileGivesDefaults() {
    TempProgramDir dir;
    const QString path = dir.File(SettingsFileName);
    Settings s = Stale();
    QString error = "unchanged";
    QVERIFY(LoadSettings(path, s, &error));
    QCOMPARE(s, Defaults());
    QCOMPARE(error, QString("unchanged"));
    QVERIFY(!QFile::exists(path));
}

// A file that is there but cannot be read is no missing file: its settings would be replaced by
// defaults that page through another port and network. Nothing is loaded, the caller learns
// which file and why, and the thing stays as it was.
void SettingsTest::unreadableFileGivesNoDefaults_data() {
    PlantedFile::AddRowsWithReasons("over 1 MiB", 1024);
}

void SettingsTest::unreadableFileGivesNoDefaults() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    if (const QString why = PlantedFile::WhyNot(kind); !why.isEmpty()) {
        QSKIP(qPrintable(why));
    }
    TempProgramDir dir;
    const QString path = dir.File(SettingsFileName);
    PlantedFile planted;
    QVERIFY(planted.Plant(dir, SettingsFileName, kind,
                          "[Modem]\r\nPort=3\r\n" + QByteArray(1024 * 1024, ';')));
    Settings s = Stale();
    QString error;
    QVERIFY(!LoadSettings(path, s, &error));
    QCOMPARE(s, Stale());
    QCOMPARE(error, QString("Die Einstellungen in " + path +
                            " können nicht gelesen werden: " + reason.arg(dir.Path()) + "."));
    QVERIFY2(planted.Changes().isEmpty(), qPrintable(planted.Changes()));
}

void SettingsTest::unreadableForUs() {
    UnprivilegedDir dir;
    QVERIFY(dir.IsValid());
    QVERIFY(dir.Write(SettingsFileName, "[Modem]\r\nPort=3\r\n"));
    const QString path = dir.File(SettingsFileName);
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0200) == 0);
    const QString faults = CheckWithoutPrivileges([&] {
        Settings s = Stale();
        QString error;
        if (LoadSettings(path, s, &error) || !(s == Stale())) {
            return QStringLiteral("loaded");
        }
        const QString expected = "Die Einstellungen in " + path +
                                 " können nicht gelesen werden: die Berechtigung zum Lesen fehlt.";
        return error == expected ? QString() : error;
    });
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
}

void SettingsTest::readsEveryKey() {
    TempProgramDir dir;
    dir.Write(SettingsFileName,
              "[Modem]\r\nPort=3\r\nBaudrate=9600\r\nDatenbits=7\r\nStopbits=1.5\r\n"
              "Paritaet=gerade\r\nHandshake=RTS/CTS\r\nInitstring=ATX3DT\r\nPauseRuf=40\r\n"
              "PauseUmb=-7\r\n[SCALL]\r\nRufnummer=0\xFC\r\nUmbNummer=0190\r\n"
              "[User]\r\nSCALLNr.=7654321\r\n");
    Settings expected;
    expected.Port = "3";
    expected.Baudrate = "9600";
    expected.Datenbits = "7";
    expected.Stopbits = "1.5";
    expected.Paritaet = "gerade";
    expected.Handshake = "RTS/CTS";
    expected.Initstring = "ATX3DT";
    expected.Rufnummer = "0ü";
    expected.UmbNummer = "0190";
    expected.PauseRuf = 40;
    expected.PauseUmb = -7;
    expected.SCALLNr = "7654321";
    Settings s = Stale();
    QVERIFY(LoadSettings(dir.File(SettingsFileName), s));
    QCOMPARE(s, expected);
}

void SettingsTest::emptyValueStaysEmpty() {
    TempProgramDir dir;
    dir.Write(SettingsFileName, "[Modem]\r\nBaudrate=\r\n[User]\r\nSCALLNr=9999999\r\n");
    Settings expected = Defaults();
    expected.Baudrate = "";
    // "SCALLNr" without the full stop is another key.
    Settings s = Stale();
    QVERIFY(LoadSettings(dir.File(SettingsFileName), s));
    QCOMPARE(s, expected);
}

// Rows without a value fall back to the defaults, 27 and 32.
void SettingsTest::pauseValues_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::newRow("blanks around") << QByteArray(" 12 ") << true << 12;
    QTest::newRow("negative") << QByteArray("-5") << true << -5;
    QTest::newRow("plus sign") << QByteArray("+5") << true << 5;
    QTest::newRow("leading zeros") << QByteArray("0030") << true << 30;
    QTest::newRow("largest") << QByteArray("32767") << true << 32767;
    QTest::newRow("smallest") << QByteArray("-32768") << true << -32768;
    QTest::newRow("too large") << QByteArray("32768") << false << 0;
    QTest::newRow("too small") << QByteArray("-32769") << false << 0;
    QTest::newRow("far too large") << QByteArray("99999999999999999999999") << false << 0;
    QTest::newRow("word") << QByteArray("abc") << false << 0;
    QTest::newRow("fraction") << QByteArray("1.5") << false << 0;
    QTest::newRow("digits then text") << QByteArray("12s") << false << 0;
    QTest::newRow("sign only") << QByteArray("-") << false << 0;
    QTest::newRow("two signs") << QByteArray("--5") << false << 0;
    QTest::newRow("inner blank") << QByteArray("1 2") << false << 0;
    QTest::newRow("hex") << QByteArray("0x10") << false << 0;
    QTest::newRow("empty") << QByteArray("") << false << 0;
}

void SettingsTest::pauseValues() {
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    TempProgramDir dir;
    dir.Write(SettingsFileName, "[Modem]\r\nPauseRuf=" + text + "\r\nPauseUmb=" + text + "\r\n");
    Settings s = Stale();
    QVERIFY(LoadSettings(dir.File(SettingsFileName), s));
    QCOMPARE(int(s.PauseRuf), valid ? value : 27);
    QCOMPARE(int(s.PauseUmb), valid ? value : 32);
}

// The setup command is a key of [Modem] the Windows program does not know: read like the others,
// and "" (no command) when it is missing.
void SettingsTest::modemInit_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("value");
    QTest::newRow("absent") << QByteArray("[Modem]\r\nPort=2\r\n") << "";
    QTest::newRow("plain") << QByteArray("[Modem]\r\nModeminit=AT&F&D2X4\r\n") << "AT&F&D2X4";
    QTest::newRow("blanks and quotes")
        << QByteArray("[Modem]\r\n Modeminit = \"AT S7=60\" \r\n") << "AT S7=60";
    QTest::newRow("other case") << QByteArray("[modem]\r\nMODEMINIT=ATX3\r\n") << "ATX3";
    QTest::newRow("other section") << QByteArray("[SCALL]\r\nModeminit=ATX3\r\n") << "";
    QTest::newRow("empty") << QByteArray("[Modem]\r\nModeminit=\r\n") << "";
    QTest::newRow("Windows-1252") << QByteArray("[Modem]\r\nModeminit=AT\xA7\r\n") << "AT§";
    QTest::newRow("cut at 254") << "[Modem]\r\nModeminit=" + QByteArray(300, 'X') + "\r\n"
                                << QString(254, 'X');
}

void SettingsTest::modemInit() {
    QFETCH(QByteArray, file);
    QFETCH(QString, value);
    TempProgramDir dir;
    dir.Write(SettingsFileName, file);
    Settings expected = Defaults();
    expected.Modeminit = value;
    Settings s = Stale();
    QVERIFY(LoadSettings(dir.File(SettingsFileName), s));
    QCOMPARE(s, expected);
}

void SettingsTest::redial_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("attempts");
    QTest::addColumn<int>("wait");
    QTest::newRow("absent") << QByteArray("[SCALL]\r\nRufnummer=01681\r\n") << 1 << 60;
    QTest::newRow("plain") << QByteArray("[SCALL]\r\nWahlversuche=3\r\nWahlabstand=90\r\n") << 3
                           << 90;
    QTest::newRow("the bounds") << QByteArray("[SCALL]\r\nWahlversuche=5\r\nWahlabstand=0\r\n") << 5
                                << 0;
    QTest::newRow("longest wait") << QByteArray("[scall]\r\nWAHLABSTAND= 3600 \r\n") << 1 << 3600;
    QTest::newRow("out of range") << QByteArray("[SCALL]\r\nWahlversuche=6\r\nWahlabstand=3601\r\n")
                                  << 1 << 60;
    QTest::newRow("none or negative")
        << QByteArray("[SCALL]\r\nWahlversuche=0\r\nWahlabstand=-5\r\n") << 1 << 60;
    QTest::newRow("no whole number")
        << QByteArray("[SCALL]\r\nWahlversuche=2.5\r\nWahlabstand=1 min\r\n") << 1 << 60;
    QTest::newRow("empty") << QByteArray("[SCALL]\r\nWahlversuche=\r\nWahlabstand=\r\n") << 1 << 60;
    QTest::newRow("other section") << QByteArray("[Modem]\r\nWahlversuche=3\r\n") << 1 << 60;
}

void SettingsTest::redial() {
    QFETCH(QByteArray, file);
    QFETCH(int, attempts);
    QFETCH(int, wait);
    TempProgramDir dir;
    dir.Write(SettingsFileName, file);
    Settings s = Stale();
    QVERIFY(LoadSettings(dir.File(SettingsFileName), s));
    QCOMPARE(s.Wahlversuche, attempts);
    QCOMPARE(s.Wahlabstand, wait);
}

QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
