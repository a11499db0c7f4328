// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of the real rufblitz binary, run without a display against the modem
// simulator: which calls are made, what the user is told, the outcome line and the exit status.

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "storage/log.h"
#include "storage/recipients.h"
#include "storage/settings.h"
#include "support/modemsim.h"
#include "support/process.h"
#include "support/pty.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

// Book in file order; sorted by name it reads Hans Albers, Hans Meier, Maier, Meier, Thomas,
// Zentrale.
void WriteBook(const QString& path) {
    // The file order differs from the sorted order on purpose: Thomas comes first here and fifth
    // in the sorted list, so a search in file order would dial other numbers than the rows expect.
    AddRecipient(path, "Thomas", "1111111", "1");
    AddRecipient(path, "Maier", "2222222", "2");
    // Added and deleted at once, with the result of AddRecipient telling DeleteRecipient which
    // entry to remove. The book thus has a deletion in its past when the program reads it.
    DeleteRecipient(path, AddRecipient(path, "weg", "9999999", "9"));
    // The two trailing blanks must not reach the modem: the row that sends this message expects
    // "ATDT3(0)#;".
    AddRecipient(path, "Hans Meier", "3333333", "3(0)  ");
    AddRecipient(path, "Hans Albers", "4444444", "4");
    AddRecipient(path, "Meier", "5555555", "5");
    // A number with a carriage return, as a hand-edited book may hold one.
    AddRecipient(path, "Zentrale", "12\r4567", "7");
}

// These are the whole of standard output for a page that was tried. In the rows here Accepted goes
// with exit status 0 and Busy with 1; a refusal prints nothing there and exits with 2.
const QString Accepted = QStringLiteral("Funkruf wurde angenommen");
const QString Busy = QStringLiteral("Gegenstelle war besetzt!");
// Pulse dialling: no 7-second pause after the dial, and no wait for a prompt.
const QByteArray Quick = "[Modem]\r\nInitstring=ATDP\r\nPauseRuf=0\r\n";

// The steps of a page as the status line names them.
const QStringList WholePage{"Modem wird initialisiert", "Verbindungsaufbau - Empfänger",
                            "Eingabe abwarten",         "DTMF anmelden",
                            "Message senden",           "Verbindungsabbau"};
// A busy page stops after dialling, so the steps of the message and the hang-up are not named.
const QStringList UpToDial{"Modem wird initialisiert", "Verbindungsaufbau - Empfänger"};

// A display for the program, drawn offscreen: a command-line page then runs in the
// transmission window.
void WithDisplay(QProcess& p) {
    // Extends the environment already set on the process instead of replacing it, so earlier
    // settings such as the program directory are kept.
    QProcessEnvironment env = p.processEnvironment();
    // The variable only has to be present. The offscreen platform opens no connection to a display
    // server, so the name need not exist.
    env.insert("DISPLAY", ":rufblitz-test");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
}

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
        // The number is 7 digits, nothing else: fewer, more or none would page someone else.
        const QString notSevenDigits =
            QStringLiteral("Die Rufnummer nach \"R:\" muß aus genau 7 Ziffern bestehen!");
        for (const char* number : {"", "12", "12345678", "123456789012", "12a4567", " 1234567"}) {
            QTest::addRow("direct, number \"%s\" refused", number)
                << QStringList{QStringLiteral("/#R:%1M:2").arg(number)} << none << Quick << 2
                << QString() << QStringList{notSevenDigits} << none << QString() << "" << QString();
        }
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

        // Options are only the known ones, and only before the command line; anything else is
        // the argument string as ever, its first character dropped.
        QTest::newRow("name, dash instead of slash")
            << QStringList{"-Meier"} << busy << Quick << 1 << Busy << none
            << QStringList{"ATZ", "ATDP016815555555;"} << QString() << "Meier" << QString();
        QTest::newRow("options ended by --")
            << QStringList{"--", "--help"} << none << Quick << 2 << QString()
            << QStringList{"Kein Empfänger mit dem Namen -help gefunden!"} << none << QString()
            << "" << QString();
        QTest::newRow("-- once only")
            << QStringList{"--verbose", "--", "--", "/Meier"} << none << Quick << 2 << QString()
            << QStringList{"Kein Empfänger mit dem Namen - /Meier gefunden!"} << none << QString()
            << "" << QString();
        QTest::newRow("no option with a value")
            << QStringList{"--verbose=1", "/Meier"} << none << Quick << 2 << QString()
            << QStringList{"Kein Empfänger mit dem Namen -verbose=1 /Meier gefunden!"} << none
            << QString() << "" << QString();
        QTest::newRow("no option after the command line")
            << QStringList{"/Meier", "--verbose"} << none << Quick << 2 << QString()
            << QStringList{"Kein Empfänger mit dem Namen Meier --verbose gefunden!"} << none
            << QString() << "" << QString();
        QTest::newRow("options, then the direct form")
            << QStringList{"--", "/#R:7654321M:1"} << busy << Quick << 1 << Busy << none
            << QStringList{"ATZ", "ATDP016817654321;"} << QString() << "7654321" << QString();

        // A control character would split a modem command: a CR in the number sent "ATS0=1".
        const QString control =
            "Die Rufnummer enthält ein Steuerzeichen! Der Ruf wird nicht "
            "gesendet.";
        QTest::newRow("direct, carriage return in the number")
            << QStringList{"/#R:\rATS0=1M:112"} << none << Quick << 2 << QString()
            << QStringList{notSevenDigits} << none << QString() << "" << QString();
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

    // Starts the simulator first, because its device path goes into the settings, then writes the
    // book, runs the program once and compares all its traces with the row.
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
        // Written by hand because the device may be another than the simulator's. A row's settings
        // must end in a line break, or the [Ports] heading would run into their last line.
        home.Write(SettingsFileName,
                   ini + "[Ports]\r\nCOM2=" +
                       QFile::encodeName(device.isEmpty() ? sim.Device() : device) + "\r\n");
        WriteBook(home.File(RecipientBookFileName));

        const Outcome o = RunRufblitz(home.Path(), args);
        // A wrong status is reported with the program's error text, which usually tells more than
        // the number.
        QVERIFY2(o.status == status,
                 qPrintable(QStringLiteral("status %1\n%2").arg(o.status).arg(o.errors)));
        QCOMPARE(o.out, out.isEmpty() ? QString() : out + "\n");
        QCOMPARE(o.told, told);
        QCOMPARE(sim.Commands(), commands);

        const QList<LogRecord> log = ReadLog(home.File(LogFileName));
        // A refused page must leave no log entry, while one that was tried is logged even when it
        // failed.
        if (loggedName.isEmpty()) {
            QCOMPARE(log.size(), 0);
        } else {
            QCOMPARE(log.size(), 1);
            QCOMPARE(log.first().Name.trimmed(), loggedName);
            QCOMPARE(log.first().Result.trimmed(), out);
            // An empty value in the row means that the message is not checked, not that it must be
            // empty.
            if (!loggedMessage.isEmpty()) {
                QCOMPARE(log.first().Message.trimmed(), loggedMessage);
            }
        }
    }

    // --help and --version answer at once: no display, no program directory, no modem.
    void helpAndVersion_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("help");
        QTest::newRow("version") << QStringList{"--version"} << false;
        QTest::newRow("help") << QStringList{"--help"} << true;
        QTest::newRow("help after another option") << QStringList{"--verbose", "--help"} << true;
        // The order does not matter: --help decides even when --version came first.
        QTest::newRow("help wins over version") << QStringList{"--version", "--help"} << true;
        QTest::newRow("help before a command line") << QStringList{"--help", "/Meier"} << true;
    }

    void helpAndVersion() {
        QFETCH(QStringList, args);
        QFETCH(bool, help);
        TempProgramDir home;
        ModemSim sim({"--dial-delay", "50"});
        QVERIFY(sim.Start());
        sim.WriteIni(home.Path(), 2, Quick);
        WriteBook(home.File(RecipientBookFileName));
        // A home that does not exist yet must stay so: asking for help creates nothing.
        const QString unmade = home.File("neu");

        // The program gets the directory that does not exist as its home, so a file or folder
        // created on the way to the answer would show afterwards.
        const Outcome o = RunRufblitz(unmade, args);
        QCOMPARE(o.status, 0);
        QCOMPARE(o.errors, QString());
        QVERIFY(!QFileInfo::exists(unmade));
        QCOMPARE(sim.Commands(), QStringList());
        if (!help) {
            QCOMPARE(o.out, QString("Rufblitz 1.20\n"));
            return;
        }
        QVERIFY2(o.out.startsWith("Aufruf: rufblitz [OPTION]... [BEFEHLSZEILE]\n"),
                 qPrintable(o.out));
        // The blanks and line breaks in these parts are deliberate: they tie each entry to its
        // place in the layout, so "  --help " is not satisfied by a mention within a sentence.
        for (const char* part :
             {"  /Name ", "  /#R:<Nummer>M:<Nachricht> ", "  --help ", "  --version ",
              "  --verbose ", "  --warten[=SEKUNDEN]\n", "  --  ", "  0  Funkruf angenommen",
              "  1  Ruf versucht und gescheitert oder abgebrochen", "  2  nichts gesendet",
              "  RUFBLITZ_HOME ", "WAYLAND_DISPLAY"}) {
            QVERIFY2(o.out.contains(QString::fromUtf8(part)), part);
        }
        // It fits a terminal of 80 columns.
        for (const QString& line : o.out.split('\n')) {
            QVERIFY2(line.size() <= 80, qPrintable(line));
        }
    }

    // --verbose reports each step on standard error as it starts; standard output still gets
    // only the outcome.
    void verboseSteps_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("simOptions");
        QTest::addColumn<bool>("display");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QStringList>("told");

        QTest::newRow("whole page") << QStringList{"--verbose", "/#R:1234567M:112"} << QStringList()
                                    << false << 0 << Accepted << WholePage;
        QTest::newRow("busy") << QStringList{"--verbose", "/Meier"}
                              << QStringList{"--on-dial", "busy"} << false << 1 << Busy << UpToDial;
        // The refusal comes before the first step, so --verbose adds nothing to the one message.
        QTest::newRow("refused before the call")
            << QStringList{"--verbose", "--", "/Müller"} << QStringList() << false << 2 << QString()
            << QStringList{"Kein Empfänger mit dem Namen Müller gefunden!"};
        QTest::newRow("transmission window, whole page")
            << QStringList{"--verbose", "/Hans", "Meier"} << QStringList() << true << 0 << Accepted
            << WholePage;
        QTest::newRow("transmission window, busy")
            << QStringList{"--verbose", "/Meier"} << QStringList{"--on-dial", "busy"} << true << 1
            << Busy << UpToDial;
        // With a window but without --verbose nothing goes to standard error, while the outcome
        // still goes to standard output.
        QTest::newRow("transmission window, not verbose")
            << QStringList{"/Meier"} << QStringList() << true << 0 << Accepted << QStringList();
    }

    void verboseSteps() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, simOptions);
        QFETCH(bool, display);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QStringList, told);

        TempProgramDir home;
        ModemSim sim(QStringList{"--dial-delay", "50", "--tone-delay", "10"} + simOptions);
        QVERIFY(sim.Start());
        sim.WriteIni(home.Path(), 2, Quick);
        WriteBook(home.File(RecipientBookFileName));

        // WithDisplay is handed over to adjust the process before it starts. Without it the page
        // runs with no window; the expected output is the same on both ways.
        const Outcome o = display
                              ? RunRufblitz(home.Path(), args,
                                            QProcessEnvironment::systemEnvironment(), WithDisplay)
                              : RunRufblitz(home.Path(), args);
        QVERIFY2(o.status == status,
                 qPrintable(QStringLiteral("status %1\n%2").arg(o.status).arg(o.errors)));
        QCOMPARE(o.out, out.isEmpty() ? QString() : out + "\n");
        QCOMPARE(o.told, told);
        // A whole page takes five commands: ATZ, the dial, two tone commands and ATH0. A busy one
        // stops after ATZ and the dial, and a refused one sends none.
        QCOMPARE(sim.Commands().size(), status == 0 ? 5 : status == 1 ? 2 : 0);
    }

    // Someone watching at a terminal sees the steps without asking; the outcome line still
    // goes to standard output alone.
    void stepsOnATerminal() {
        TempProgramDir home;
        ModemSim sim({"--dial-delay", "50", "--on-dial", "busy"});
        QVERIFY(sim.Start());
        sim.WriteIni(home.Path(), 2, Quick);
        WriteBook(home.File(RecipientBookFileName));
        PseudoTerminal terminal;
        QVERIFY(terminal.IsOk());
        // Converted here because the modifier below runs in the child between fork and exec, where
        // allocating memory is not allowed. Both lambdas hold a reference to it, so it must
        // outlive the run.
        const QByteArray slave = QFile::encodeName(terminal.SlavePath());

        const Outcome o =
            RunRufblitz(home.Path(), {"/Meier"}, QProcessEnvironment::systemEnvironment(),
                        [&slave](QProcess& p) {
                            p.setChildProcessModifier([&slave] {
                                // If this fails, standard error stays where it was, and the checks
                                // on the terminal's text below fail instead.
                                const int fd = ::open(slave.constData(), O_RDWR);
                                if (fd >= 0) {
                                    ::dup2(fd, STDERR_FILENO);
                                }
                            });
                        });
        QCOMPARE(o.status, 1);
        QCOMPARE(o.out, Busy + "\n");
        // Standard error went to the terminal, so nothing may arrive through the process's own
        // channel.
        QCOMPARE(o.errors, QString());
        const QByteArray expected =
            "Rufblitz: Modem wird initialisiert\nRufblitz: Verbindungsaufbau - Empfänger\n";
        // Everything, and nothing after it.
        QCOMPARE(terminal.Read(expected.size() + 1, 2000), expected);
    }

    // No book is written at all. The message has two blanks in a row because the name between them
    // is empty.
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
        // The test itself may run with this variable set, and the program would then have a
        // platform to draw on without a display.
        env.remove("QT_QPA_PLATFORM");
        const Outcome o = RunRufblitz(home.Path(), {}, env);
        QCOMPARE(o.status, 2);
        QCOMPARE(o.out, QString());
        QCOMPARE(o.told.size(), 1);
        // The message must name the missing display and also show a way to page without one, with
        // /Meier as its example.
        QVERIFY2(o.told.first().contains("Bildschirm") && o.told.first().contains("/Meier"),
                 qPrintable(o.errors));
        QVERIFY(!QFile::exists(home.File(LogFileName)));
    }
};

// The test needs no display of its own: this main creates a QCoreApplication, and windows exist
// only in the program it starts.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
