// The command line of the real rufblitz binary, run without a display against the modem
// simulator: which calls are made, what the user is told, the outcome line and the exit status.

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "storage/log.h"
#include "storage/recipients.h"
#include "storage/settings.h"
#include "support/modemsim.h"
#include "support/process.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

struct Outcome {
    int status = -1;
    QString out;       // standard output
    QStringList told;  // the "Rufblitz: " lines of standard error, without the prefix
    QString errors;    // all of standard error, for failure messages
};

// Runs the binary with `args` on program directory `home`, as from a script: no display, its
// own runtime directory (so that parallel tests do not see each other's instance).
Outcome RunRufblitz(const QString& home, const QStringList& args,
                    const QProcessEnvironment& base = QProcessEnvironment::systemEnvironment()) {
    QTemporaryDir runtime;
    QProcess p;
    p.setProcessEnvironment(ProgramEnvironment(home, runtime.path(), base));
    p.start(QStringLiteral(RUFBLITZ_BINARY), args);
    const Finished f = WaitForEnd(p, 90000);
    Outcome o;
    if (!f.inTime) {
        o.errors = "timed out";
        return o;
    }
    o.status = f.status;
    o.out = f.out;
    o.errors = f.err;
    for (const QString& line : o.errors.split('\n', Qt::SkipEmptyParts)) {
        // Anything else on standard error (a warning of Qt's) is a fault too.
        o.told << (line.startsWith("Rufblitz: ") ? line.mid(10) : "unexpected: " + line);
    }
    return o;
}

// Book in file order; sorted by name it reads Hans Albers, Hans Meier, Maier, Meier, Thomas,
// Zentrale.
void WriteBook(const QString& path) {
    AddRecipient(path, "Thomas", "1111111", "1");
    AddRecipient(path, "Maier", "2222222", "2");
    DeleteRecipient(path, AddRecipient(path, "weg", "9999999", "9"));
    AddRecipient(path, "Hans Meier", "3333333", "3(0)  ");
    AddRecipient(path, "Hans Albers", "4444444", "4");
    AddRecipient(path, "Meier", "5555555", "5");
    // A number with a carriage return, as a hand-edited book may hold one.
    AddRecipient(path, "Zentrale", "12\r4567", "7");
}

const QString Accepted = QStringLiteral("Funkruf wurde angenommen");
const QString Busy = QStringLiteral("Gegenstelle war besetzt!");
// Pulse dialling: no 7-second pause after the dial, and no wait for a prompt.
const QByteArray Quick = "[Modem]\r\nInitstring=ATDP\r\nPauseRuf=0\r\n";

}  // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

  private slots:
    void forms_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("simOptions");
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QString>("device");      // COM2; "" for the simulator
        QTest::addColumn<QString>("loggedName");  // "" when nothing is logged
        QTest::addColumn<QString>("loggedMessage");

        const QStringList none;
        const QStringList busy{"--on-dial", "busy"};

        // The direct form with the network's tone dialling: the whole page.
        QTest::newRow("direct, sent")
            << QStringList{"/#R:1234567M:112"} << none << QByteArray("[Modem]\r\nPauseRuf=0\r\n")
            << 0 << Accepted << none
            << QStringList{"ATZ", "ATDT016811234567;", "ATDT#;", "ATDT112#;", "ATH0"} << QString()
            << "1234567" << QString();
        QTest::newRow("direct, no M:")
            << QStringList{"/#R:1234567"} << none << Quick << 2 << QString()
            << QStringList{"Die Message muß mindestens ein Zeichen enthalten!"} << none << QString()
            << "" << QString();
        QTest::newRow("direct, empty message")
            << QStringList{"/#R:1234567M:"} << none << Quick << 2 << QString()
            << QStringList{"Die Message muß mindestens ein Zeichen enthalten!"} << none << QString()
            << "" << QString();
        QTest::newRow("direct, no R:")
            << QStringList{"/#M:112"} << none << Quick << 2 << QString()
            << QStringList{"Im Command kann keine Rufnummer gefunden werden!"} << none << QString()
            << "" << QString();
        QTest::newRow("direct, M: before R:")
            << QStringList{"/#M:112R:1234567"} << none << Quick << 2 << QString()
            << QStringList{"Die Message enthält ungültige Zeichen!"} << none << QString() << ""
            << QString();
        QTest::newRow("direct, number taken as it stands")
            << QStringList{"/#R:12M:345"} << busy << Quick << 1 << Busy << none
            << QStringList{"ATZ", "ATDP0168112M:345;"} << QString() << "12M:345" << QString();
        QTest::newRow("direct, message cut to 15")
            << QStringList{"/#R:7654321M:1234567890123456789"} << busy << Quick << 1 << Busy << none
            << QStringList{"ATZ", "ATDP016817654321;"} << QString() << "7654321"
            << "123456789012345";
        QTest::newRow("hash first is the name form")
            << QStringList{"#R:1234567M:112"} << none << Quick << 2 << QString()
            << QStringList{"Kein Empfänger mit dem Namen R:1234567M:112 gefunden!"} << none
            << QString() << "" << QString();

        // The name form: the first entry of the sorted list that contains the name.
        QTest::newRow("name, two words, sent")
            << QStringList{"/Hans", "Meier"} << none << Quick << 0 << Accepted << none
            << QStringList{"ATZ", "ATDP016813333333;", "ATDT#;", "ATDT3(0)#;", "ATH0"} << QString()
            << "Hans Meier" << QString();
        QTest::newRow("name, empty: first entry")
            << QStringList{"/"} << busy << Quick << 1 << Busy << none
            << QStringList{"ATZ", "ATDP016814444444;"} << QString() << "Hans Albers" << QString();
        QTest::newRow("name, ma") << QStringList{"/ma"} << busy << Quick << 1 << Busy << none
                                  << QStringList{"ATZ", "ATDP016812222222;"} << QString() << "Maier"
                                  << QString();
        QTest::newRow("name, MA") << QStringList{"/MA"} << busy << Quick << 1 << Busy << none
                                  << QStringList{"ATZ", "ATDP016812222222;"} << QString() << "Maier"
                                  << QString();
        QTest::newRow("name, one word of two")
            << QStringList{"/hans"} << busy << Quick << 1 << Busy << none
            << QStringList{"ATZ", "ATDP016814444444;"} << QString() << "Hans Albers" << QString();
        // A whole name wins over the names that merely contain it; launchers rely on that.
        QTest::newRow("name, exact name first")
            << QStringList{"/Meier"} << busy << Quick << 1 << Busy << none
            << QStringList{"ATZ", "ATDP016815555555;"} << QString() << "Meier" << QString();
        QTest::newRow("name, exact name in other case")
            << QStringList{"/mEIER"} << busy << Quick << 1 << Busy << none
            << QStringList{"ATZ", "ATDP016815555555;"} << QString() << "Meier" << QString();
        QTest::newRow("name, no match")
            << QStringList{"/Müller"} << none << Quick << 2 << QString()
            << QStringList{"Kein Empfänger mit dem Namen Müller gefunden!"} << none << QString()
            << "" << QString();

        // A control character would split a modem command: a CR in the number sent "ATS0=1".
        const QString control =
            "Die Rufnummer enthält ein Steuerzeichen! Der Ruf wird nicht "
            "gesendet.";
        QTest::newRow("direct, carriage return in the number")
            << QStringList{"/#R:\rATS0=1M:112"} << none << Quick << 2 << QString()
            << QStringList{control} << none << QString() << "" << QString();
        QTest::newRow("name, carriage return in the stored number")
            << QStringList{"/Zentrale"} << none << Quick << 2 << QString() << QStringList{control}
            << none << QString() << "" << QString();

        // The port: a rejected setting and a device that is not there.
        QTest::newRow("port setting rejected")
            << QStringList{"/Meier"} << none << QByteArray(Quick + "Paritaet=xyz\r\n") << 2
            << QString()
            << QStringList{"Die Datei mit den Modemeinstellungen konnte nicht gefunden werden. "
                           "Klicken Sie auf Optionen - Modem um Ihr Modem für die Verwendung mit "
                           "Rufblitz einzurichten!"}
            << none << QString() << "" << QString();
        QTest::newRow("port unavailable")
            << QStringList{"/Meier"} << none << Quick << 2 << QString()
            << QStringList{"Der COM-Port kann nicht geöffnet werden! Prüfen Sie den Anschluß!"}
            << none << "/nonexistent/rufblitz-modem"
            << "" << QString();
    }

    void forms() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, simOptions);
        QFETCH(QByteArray, ini);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QStringList, told);
        QFETCH(QStringList, commands);
        QFETCH(QString, device);
        QFETCH(QString, loggedName);
        QFETCH(QString, loggedMessage);

        TempProgramDir home;
        ModemSim sim(QStringList{"--dial-delay", "50", "--tone-delay", "10"} + simOptions);
        QVERIFY(sim.Start());
        home.Write(SettingsFileName,
                   ini + "[Ports]\r\nCOM2=" +
                       QFile::encodeName(device.isEmpty() ? sim.Device() : device) + "\r\n");
        WriteBook(home.File(RecipientBookFileName));

        const Outcome o = RunRufblitz(home.Path(), args);
        QVERIFY2(o.status == status,
                 qPrintable(QStringLiteral("status %1\n%2").arg(o.status).arg(o.errors)));
        QCOMPARE(o.out, out.isEmpty() ? QString() : out + "\n");
        QCOMPARE(o.told, told);
        QCOMPARE(sim.Commands(), commands);

        const QList<LogRecord> log = ReadLog(home.File(LogFileName));
        if (loggedName.isEmpty()) {
            QCOMPARE(log.size(), 0);
        } else {
            QCOMPARE(log.size(), 1);
            QCOMPARE(log.first().Name.trimmed(), loggedName);
            QCOMPARE(log.first().Result.trimmed(), out);
            if (!loggedMessage.isEmpty()) {
                QCOMPARE(log.first().Message.trimmed(), loggedMessage);
            }
        }
    }

    void emptyBookSendsNothing() {
        TempProgramDir home;
        ModemSim sim({"--dial-delay", "50"});
        QVERIFY(sim.Start());
        sim.WriteIni(home.Path(), 2, Quick);
        const Outcome o = RunRufblitz(home.Path(), {"/"});
        QCOMPARE(o.status, 2);
        QCOMPARE(o.out, QString());
        QCOMPARE(o.told, QStringList{"Kein Empfänger mit dem Namen  gefunden!"});
        QCOMPARE(sim.Commands(), QStringList());
    }

    void noDisplayWithoutCommandLine() {
        TempProgramDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_QPA_PLATFORM");
        const Outcome o = RunRufblitz(home.Path(), {}, env);
        QCOMPARE(o.status, 2);
        QCOMPARE(o.out, QString());
        QCOMPARE(o.told.size(), 1);
        QVERIFY2(o.told.first().contains("Bildschirm") && o.told.first().contains("/Meier"),
                 qPrintable(o.errors));
        QVERIFY(!QFile::exists(home.File(LogFileName)));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
