// SPDX-License-Identifier: GPL-3.0-or-later
// A program directory as copied from Windows, through the real rufblitz binary against the modem
// simulator: the three files named in any case, the settings with the line ends of an old Mac
// editor or a byte-order mark in front. A page from the command line must use those settings and
// that book, append to the log that is there, and never put a second file beside one of them.

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "support/modemsim.h"
#include "support/process.h"
#include "support/recordbytes.h"
#include "support/testsupport.h"

using namespace rufblitz::test;

namespace {

const QByteArray Accepted = "Funkruf wurde angenommen";
const QByteArray OldRecord = LogRecordBytes("Alt", "01.02.1995", "08:00:00", Accepted, "1");

// One slot as the program writes it, built by hand so the tests do not trust the encoder.
constexpr auto Slot = RecipientSlotBytes;

const QByteArray Book = Slot("Schulz", "1111111", "99", "1") + Slot("Meier", "5555555", "112", "2");

// The settings in their Windows form, `end` between lines, "@" for the simulator's device. A
// network number other than the default shows that the [SCALL] section was read, pulse dialling
// and no pause that [Modem] was.
QByteArray Settings(const QByteArray& end, const QByteArray& device) {
    QByteArray ini =
        "[Modem]@Initstring=ATDP@PauseRuf=0@@[SCALL]@Rufnummer=0169@@[Ports]@COM2=" + device + "@";
    return ini.replace('@', end);
}

}  // namespace

class WindowsFilesTest : public QObject {
    Q_OBJECT

  private slots:
    void pageFromCopiedDirectory_data();
    void pageFromCopiedDirectory();
};

void WindowsFilesTest::pageFromCopiedDirectory_data() {
    QTest::addColumn<QString>("iniName");
    QTest::addColumn<QByteArray>("mark");  // in front of the settings
    QTest::addColumn<QByteArray>("end");   // "" for a lone CR in a CR LF file
    QTest::addColumn<QString>("bookName");
    QTest::addColumn<QString>("logName");  // "" when there is no log yet
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<QString>("loggedTo");

    const QByteArray bom = "\xEF\xBB\xBF";
    QTest::newRow("CR-only settings, names in upper and lower case")
        << "RUFBLITZ.INI" << QByteArray() << QByteArray("\r") << "Empfang.rbx"
        << "log.dat" << QStringList{} << "log.dat";
    QTest::newRow("byte-order mark, names in lower case")
        << "rufblitz.ini" << bom << QByteArray("\r\n") << "empfang.rbx"
        << "log.dat" << QStringList{} << "log.dat";
    QTest::newRow("byte-order mark and CR-only")
        << "Rufblitz.ini" << bom << QByteArray("\r") << "EMPFANG.rbx"
        << "Log.Dat" << QStringList{} << "Log.Dat";
    QTest::newRow("a lone CR in a CR LF file, no log yet")
        << "RUFBLITZ.INI" << QByteArray() << QByteArray() << "empfang.RBX"
        << "" << QStringList{} << "LOG.DAT";
    // Only on Linux can two spellings lie side by side: the canonical one is used.
    QTest::newRow("two spellings of the log")
        << "Rufblitz.INI" << QByteArray() << QByteArray("\r") << "EMPFANG.RBX"
        << "LOG.DAT" << QStringList{"log.dat"} << "LOG.DAT";
    QTest::newRow("two other spellings of the log")
        << "Rufblitz.INI" << QByteArray() << QByteArray("\n") << "EMPFANG.RBX"
        << "Log.dat" << QStringList{"log.dat"} << "Log.dat";
}

void WindowsFilesTest::pageFromCopiedDirectory() {
    QFETCH(QString, iniName);
    QFETCH(QByteArray, mark);
    QFETCH(QByteArray, end);
    QFETCH(QString, bookName);
    QFETCH(QString, logName);
    QFETCH(QStringList, others);
    QFETCH(QString, loggedTo);

    ModemSim sim({"--dial-delay", "50", "--tone-delay", "10"});
    QVERIFY(sim.Start());
    TempProgramDir home;
    const QByteArray device = QFile::encodeName(sim.Device());
    QByteArray ini = mark + Settings(end.isEmpty() ? QByteArray("\r\n") : end, device);
    if (end.isEmpty()) {
        ini.replace("Initstring=ATDP\r\n", "Initstring=ATDP\r");
    }
    home.Write(iniName, ini);
    home.Write(bookName, Book);
    // Beside the three files only the trace of the call's modem dialogue appears.
    QStringList expectedFiles{iniName, bookName, loggedTo, "LETZTERRUF.TXT"};
    QByteArray logBefore;
    if (!logName.isEmpty()) {
        home.Write(logName, OldRecord);
        logBefore = OldRecord;
    }
    for (const QString& other : others) {
        home.Write(other, OldRecord + OldRecord);
        expectedFiles << other;
    }
    expectedFiles.sort();
    expectedFiles.removeDuplicates();

    const Outcome o = RunRufblitz(home.Path(), {"/Meier"});
    QVERIFY2(o.status == 0,
             qPrintable(QStringLiteral("status %1\n%2").arg(o.status).arg(o.errors)));
    QCOMPARE(o.out, QString::fromLatin1(Accepted + "\n"));
    QCOMPARE(o.errors, QString());
    QCOMPARE(sim.Commands(),
             (QStringList{"ATZ", "ATDP01695555555;", "ATDT#;", "ATDT112#;", "ATH0"}));

    // The call went into the log that was there, behind its old record.
    const QByteArray log = home.Read(loggedTo);
    QCOMPARE(log.size(), logBefore.size() + 95);
    QCOMPARE(log.left(logBefore.size()), logBefore);
    const QByteArray record = log.mid(logBefore.size());
    QCOMPARE(record.left(20), FixedField("Meier", 20));
    QCOMPARE(record.mid(38, 40), FixedField(Accepted, 40));
    QVERIFY(record.endsWith("\r\n"));

    // Nothing beside: no second settings file, book or log, and the others untouched.
    QCOMPARE(QDir(home.Path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDir::Name),
             expectedFiles);
    QCOMPARE(home.Read(iniName), ini);
    QCOMPARE(home.Read(bookName), Book);
    for (const QString& other : others) {
        QCOMPARE(home.Read(other), OldRecord + OldRecord);
    }
}

QTEST_GUILESS_MAIN(WindowsFilesTest)
#include "tst_windowsfiles.moc"
