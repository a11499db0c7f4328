// SPDX-License-Identifier: GPL-3.0-or-later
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
    s.Port = 2;
    s.Baudrate = 2400;
    s.Datenbits = 8;
    s.Stopbits = SerialStopBits::One;
    s.Paritaet = SerialParity::None;
    s.Handshake = FlowControl::None;
    s.Devices = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"};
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
    s.Port = 4;
    s.Baudrate = 110;
    s.Datenbits = 5;
    s.Stopbits = SerialStopBits::Two;
    s.Paritaet = SerialParity::Space;
    s.Handshake = FlowControl::RtsCtsAndXonXoff;
    s.Devices = {"alt", "alt", "alt", "alt"};
    s.Initstring = s.Rufnummer = s.UmbNummer = s.SCALLNr = s.Modeminit = "alt";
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
    void lineValues_data();
    void lineValues();
    void unknownHandshakeIsNoFlowControl();
    void portDevices();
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
    expected.Port = 3;
    expected.Baudrate = 9600;
    expected.Datenbits = 7;
    expected.Stopbits = SerialStopBits::OneAndHalf;
    expected.Paritaet = SerialParity::Even;
    expected.Handshake = FlowControl::RtsCts;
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
    // An empty rate is none: a call refuses it.
    expected.Baudrate = std::nullopt;
    // "SCALLNr" without the full stop is another key.
    Settings s = Stale();
    QVERIFY(LoadSettings(dir.File(SettingsFileName), s));
    QCOMPARE(s, expected);
}

// The line keys as a serial-port control takes their settings string: a standard rate, one of
// the five parity words, 5 to 8 data bits, 1, 1.5 or 2 stop bits, port 1 to 4; any other value
// is none, and the port a call would open is then none too (the call refuses). The texts go
// back as they came.
void SettingsTest::lineValues_data() {
    QTest::addColumn<QStringList>("texts");  // Port, Baudrate, Datenbits, Stopbits, Paritaet
    QTest::addColumn<QString>("line");       // the port's line, "" for none
    QTest::newRow("default") << QStringList{"2", "2400", "8", "1", "keine"} << "2400,N,8,1";
    QTest::newRow("space parity") << QStringList{"2", "2400", "8", "1", "Leerzeichen"}
                                  << "2400,S,8,1";
    QTest::newRow("mark parity") << QStringList{"2", "19200", "7", "2", "Markierung"}
                                 << "19200,M,7,2";
    QTest::newRow("odd, 1.5") << QStringList{"2", "1200", "5", "1.5", "ungerade"} << "1200,O,5,1.5";
    QTest::newRow("even") << QStringList{"2", "9600", "6", "1", "gerade"} << "9600,E,6,1";
    QTest::newRow("slowest") << QStringList{"2", "110", "8", "1", "keine"} << "110,N,8,1";
    QTest::newRow("fastest") << QStringList{"2", "256000", "8", "1", "keine"} << "256000,N,8,1";
    QTest::newRow("14400") << QStringList{"2", "14400", "8", "1", "keine"} << "14400,N,8,1";
    QTest::newRow("port 1") << QStringList{"1", "2400", "8", "1", "keine"} << "2400,N,8,1";
    QTest::newRow("port 4") << QStringList{"4", "2400", "8", "1", "keine"} << "2400,N,8,1";
    QTest::newRow("empty parity") << QStringList{"2", "2400", "8", "1", ""} << "";
    QTest::newRow("empty rate") << QStringList{"2", "", "8", "1", "keine"} << "";
    QTest::newRow("unknown parity") << QStringList{"2", "2400", "8", "1", "keiner"} << "";
    QTest::newRow("parity of another case") << QStringList{"2", "2400", "8", "1", "Keine"} << "";
    QTest::newRow("parity letter") << QStringList{"2", "2400", "8", "1", "N"} << "";
    QTest::newRow("9 data bits") << QStringList{"2", "2400", "9", "1", "keine"} << "";
    QTest::newRow("4 data bits") << QStringList{"2", "2400", "4", "1", "keine"} << "";
    QTest::newRow("odd rate") << QStringList{"2", "2401", "8", "1", "keine"} << "";
    QTest::newRow("negative rate") << QStringList{"2", "-2400", "8", "1", "keine"} << "";
    QTest::newRow("rate with a blank") << QStringList{"2", "2400 ", "8", "1", "keine"} << "";
    QTest::newRow("3 stop bits") << QStringList{"2", "2400", "8", "3", "keine"} << "";
    QTest::newRow("stop 1.0") << QStringList{"2", "2400", "8", "1.0", "keine"} << "";
    QTest::newRow("port 0") << QStringList{"0", "2400", "8", "1", "keine"} << "";
    QTest::newRow("port 5") << QStringList{"5", "2400", "8", "1", "keine"} << "";
    QTest::newRow("port -2") << QStringList{"-2", "2400", "8", "1", "keine"} << "";
    QTest::newRow("port COM2") << QStringList{"COM2", "2400", "8", "1", "keine"} << "";
}

void SettingsTest::lineValues() {
    QFETCH(QStringList, texts);
    QFETCH(QString, line);
    const LineTexts given{texts[0], texts[1], texts[2], texts[3], texts[4], "RTS/CTS"};
    Settings s;
    ApplyLineTexts(given, s);
    const std::optional<PortConfig> config = PortConfigFor(s);
    QCOMPARE(config ? LineText(*config) : QString(), line);
    if (config) {
        QCOMPARE(config->ComPort, texts[0].toInt());
        QCOMPARE(config->Device, "/dev/ttyS" + QString::number(texts[0].toInt() - 1));
        QCOMPARE(config->Flow, FlowControl::RtsCts);
        const LineTexts back = LineTextsOf(s);
        QCOMPARE((QStringList{back.Port, back.Baudrate, back.Datenbits, back.Stopbits,
                              back.Paritaet, back.Handshake}),
                 texts + QStringList{"RTS/CTS"});
    }
}

// A handshake none of the four words is none: the port then has no flow control, as it always
// had, and the settings dialog chooses nothing in its list.
void SettingsTest::unknownHandshakeIsNoFlowControl() {
    Settings s;
    ApplyLineTexts(LineTexts{"2", "2400", "8", "1", "keine", "rts/cts"}, s);
    QCOMPARE(s.Handshake, std::nullopt);
    QCOMPARE(PortConfigFor(s).value_or(PortConfig{}).Flow, FlowControl::None);
    QVERIFY(PortConfigFor(s).has_value());
    QCOMPARE(LineTextsOf(s).Handshake, QString());
}

// [Ports] names the device of each COM port, in any case and with blanks around; the rest keep
// /dev/ttyS<n-1>.
void SettingsTest::portDevices() {
    TempProgramDir dir;
    QCOMPARE(PortDevice(dir.File("missing.INI"), 2), QString("/dev/ttyS1"));
    QCOMPARE(PortDevice(dir.File("missing.INI"), 1), QString("/dev/ttyS0"));
    dir.Write(SettingsFileName, "[Modem]\r\nPort=3\r\n[ports]\r\n com3 = /dev/ttyACM0\r\n");
    const QString ini = dir.File(SettingsFileName);
    QCOMPARE(PortDevice(ini, 3), QString("/dev/ttyACM0"));
    QCOMPARE(PortDevice(ini, 4), QString("/dev/ttyS3"));
    Settings s = Stale();
    QVERIFY(LoadSettings(ini, s));
    QCOMPARE(s.Devices[2], QString("/dev/ttyACM0"));
    QCOMPARE(s.Devices[3], QString("/dev/ttyS3"));
    QCOMPARE(PortConfigFor(s).value_or(PortConfig{}).Device, QString("/dev/ttyACM0"));
    // What the ports dialog writes counts from then on.
    dir.Write(SettingsFileName, "[Ports]\r\nCOM3=/dev/ttyUSB1\r\n");
    ReadPortDevices(ini, s);
    QCOMPARE(s.Devices[2], QString("/dev/ttyUSB1"));
    QCOMPARE(s.Devices[1], QString("/dev/ttyS1"));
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
    // The bounds are those of a signed 16-bit integer. One step beyond, 32768 or -32769, counts as
    // no value; it is neither wrapped nor clamped.
    QTest::newRow("largest") << QByteArray("32767") << true << 32767;
    QTest::newRow("smallest") << QByteArray("-32768") << true << -32768;
    // The 0 in rows marked false is never compared, as pauseValues() expects the defaults there.
    QTest::newRow("too large") << QByteArray("32768") << false << 0;
    QTest::newRow("too small") << QByteArray("-32769") << false << 0;
    QTest::newRow("far too large") << QByteArray("99999999999999999999999") << false << 0;
    QTest::newRow("word") << QByteArray("abc") << false << 0;
    QTest::newRow("fraction") << QByteArray("1.5") << false << 0;
    // The whole text has to be a number: the 12 at the start of 12s is not taken.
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
    // Blanks around the key and the value are dropped, and so is the pair of quotes; the blank
    // inside the command stays.
    QTest::newRow("blanks and quotes")
        << QByteArray("[Modem]\r\n Modeminit = \"AT S7=60\" \r\n") << "AT S7=60";
    QTest::newRow("other case") << QByteArray("[modem]\r\nMODEMINIT=ATX3\r\n") << "ATX3";
    QTest::newRow("other section") << QByteArray("[SCALL]\r\nModeminit=ATX3\r\n") << "";
    QTest::newRow("empty") << QByteArray("[Modem]\r\nModeminit=\r\n") << "";
    QTest::newRow("Windows-1252") << QByteArray("[Modem]\r\nModeminit=AT\xA7\r\n") << "AT§";
    // Overlong text is cut, not rejected: the first 254 of 300 letters remain.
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
    // Attempts run from 1 to 5 and the wait from 0 to 3600, ends included. This row takes the top
    // of one range and the bottom of the other.
    QTest::newRow("the bounds") << QByteArray("[SCALL]\r\nWahlversuche=5\r\nWahlabstand=0\r\n") << 5
                                << 0;
    QTest::newRow("longest wait") << QByteArray("[scall]\r\nWAHLABSTAND= 3600 \r\n") << 1 << 3600;
    // One past the upper bound gives the defaults 1 and 60, not the nearest allowed values 5 and
    // 3600.
    QTest::newRow("out of range") << QByteArray("[SCALL]\r\nWahlversuche=6\r\nWahlabstand=3601\r\n")
                                  << 1 << 60;
    // 0 is refused for the attempts although it is a valid wait, so the wait needs a negative
    // number to fall below its range.
    QTest::newRow("none or negative")
        << QByteArray("[SCALL]\r\nWahlversuche=0\r\nWahlabstand=-5\r\n") << 1 << 60;
    QTest::newRow("no whole number")
        << QByteArray("[SCALL]\r\nWahlversuche=2.5\r\nWahlabstand=1 min\r\n") << 1 << 60;
    QTest::newRow("empty") << QByteArray("[SCALL]\r\nWahlversuche=\r\nWahlabstand=\r\n") << 1 << 60;
    // The key counts only in its own section; under [Modem] the 3 is ignored.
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
