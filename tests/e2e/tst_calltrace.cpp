// SPDX-License-Identifier: GPL-3.0-or-later
// The trace of the last call's modem dialogue (LETZTERRUF.TXT) as the real program leaves it: a
// page from the command line of the rufblitz binary against the modem simulator, a call the
// program refuses, and calls killed at random moments while the trace is being written.

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "storage/recipients.h"
#include "support/foreignuser.h"
#include "support/modemsim.h"
#include "support/process.h"
#include "support/testsupport.h"
#include "support/tracelines.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

// Pulse dialling with the pause after the dial set to 0, so a page takes little time. It must end
// with a line break, because refusedCallFromCommandLine appends a [Ports] section straight after
// it.
const QByteArray Quick = "[Modem]\r\nInitstring=ATDP\r\nPauseRuf=0\r\n";
// Checks only the form of the date and time, with the clock left free: 99.99.9999 99:99:99 would
// match too. The anchors keep anything else off the line.
const QRegularExpression HeaderLine(
    QStringLiteral("^Rufblitz: Modemdialog vom \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$"));

}  // namespace

class CallTraceTest : public QObject {
    Q_OBJECT

  private slots:
    void pageFromCommandLine_data();
    void pageFromCommandLine();
    void refusedCallFromCommandLine();
    void plantedLinkIsReplaced_data();
    void plantedLinkIsReplaced();
    void killedDuringCalls();
};

// Each row gives the argument, extra simulator options, the subject expected in the header and the
// result. A page by name shows the number in brackets after the name; the direct form shows the
// number alone.
void CallTraceTest::pageFromCommandLine_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("result");
    QTest::newRow("direct form") << "/#R:1234567M:112" << QStringList{} << "Ruf an 1234567"
                                 << "Funkruf wurde angenommen";
    QTest::newRow("name form, busy")
        << "/Meier" << QStringList{"--on-dial", "busy"} << "Ruf an Meier (5555555)"
        << "Gegenstelle war besetzt!";
}

// Runs one page and holds the trace against two witnesses: the program's own output for the
// result, and the simulator's list of received commands for the dialogue.
void CallTraceTest::pageFromCommandLine() {
    QFETCH(QString, argument);
    QFETCH(QStringList, options);
    QFETCH(QString, subject);
    QFETCH(QString, result);
    ModemSim sim(QStringList{"--dial-delay", "50", "--tone-delay", "10"} + options);
    QVERIFY(sim.Start());
    TempProgramDir home;
    sim.WriteIni(home.Path(), 2, Quick);
    // The direct row never looks Meier up; the entry is there for the name row, whose header must
    // show 5555555 from the book.
    AddRecipient(home.File(RecipientBookFileName), "Meier", "5555555", "112");

    const Outcome run = RunRufblitz(home.Path(), {argument});
    QCOMPARE(run.out, result + "\n");

    QStringList header;
    const QStringList body = TraceBody(home.Read("LETZTERRUF.TXT"), &header);
    QVERIFY2(HeaderLine.match(header.value(0)).hasMatch(), qPrintable(header.value(0)));
    QCOMPARE(header.value(1), subject);
    QCOMPARE(body.first(), "Anschluß COM2 (" + sim.Device() + "), 2400,N,8,1");
    // Every command the simulator took is in the trace, in its order, with its echo.
    QStringList sent;
    // Takes the commands out of the trace by their "> " mark, so "> ATZ" gives ATZ. The echo is
    // looked for anywhere in the body, so its place after the command is not checked here.
    for (const QString& line : body) {
        if (line.startsWith("> ")) {
            sent << line.mid(2);
            QVERIFY2(body.contains("< " + line.mid(2)), qPrintable(line));
        }
    }
    // Comparing whole lists catches a command that is missing, doubled or out of order on either
    // side.
    QCOMPARE(sent, sim.Commands());
    QVERIFY(body.contains("< OK"));
    // Holds in both directions: the busy row must show BUSY and the accepted row must not. The
    // option's value is a list element of its own, so contains finds it.
    QCOMPARE(body.contains("< BUSY"), options.contains("busy"));
    // The trace ends in a line break, so splitting leaves an empty last element; the result line
    // is the one before it.
    QCOMPARE(body.mid(body.size() - 2), (QStringList{"Ergebnis: " + result, ""}));
}

// A call that fails on opening the port still leaves a trace, with header, port line and result
// but no modem lines between them. No simulator is needed, as the device path does not exist.
void CallTraceTest::refusedCallFromCommandLine() {
    TempProgramDir home;
    home.Write("Rufblitz.INI", Quick + "[Ports]\r\nCOM2=/nonexistent/ttyUSB0\r\n");
    const Outcome run = RunRufblitz(home.Path(), {"/#R:1234567M:112"});
    QCOMPARE(run.status, 2);
    QStringList header;
    QCOMPARE(TraceBody(home.Read("LETZTERRUF.TXT"), &header),
             (QStringList{"Anschluß COM2 (/nonexistent/ttyUSB0), 2400,N,8,1",
                          "Ergebnis: Der COM-Port kann nicht geöffnet werden! Prüfen Sie den "
                          "Anschluß!",
                          ""}));
    QCOMPARE(header.value(1), QStringLiteral("Ruf an 1234567"));
}

// A link at the trace's name, as another user who may write the program's directory plants it:
// the dialogue goes into the trace and nowhere else, whoever owns the link.
void CallTraceTest::plantedLinkIsReplaced_data() {
    QTest::addColumn<bool>("otherUsers");
    QTest::newRow("our own link") << false;
    QTest::newRow("another user's link") << true;
}

void CallTraceTest::plantedLinkIsReplaced() {
    QFETCH(bool, otherUsers);
    if (otherUsers && !WhyNoOtherUser().isEmpty()) {
        QSKIP(qPrintable(WhyNoOtherUser()));
    }
    ModemSim sim({"--dial-delay", "50", "--tone-delay", "10"});
    QVERIFY(sim.Start());
    TempProgramDir home;
    sim.WriteIni(home.Path(), 2, Quick);
    TempProgramDir privateFolder;
    privateFolder.Write("notizen.txt", "geheim");
    const QString target = privateFolder.File("notizen.txt");
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0600) == 0);
    const QString trace = home.File("LETZTERRUF.TXT");
    QVERIFY(QFile::link(target, trace));
    if (otherUsers) {
        QVERIFY(GiveToOtherUser(trace));
    }

    const Outcome run = RunRufblitz(home.Path(), {"/#R:1234567M:112"});
    QCOMPARE(run.out, QString("Funkruf wurde angenommen\n"));
    QCOMPARE(privateFolder.Read("notizen.txt"), QByteArray("geheim"));
    QVERIFY(!QFileInfo(trace).isSymLink());
    QStringList header;
    const QStringList body = TraceBody(home.Read("LETZTERRUF.TXT"), &header);
    QCOMPARE(header.value(1), QStringLiteral("Ruf an 1234567"));
    QCOMPARE(body.mid(body.size() - 2), (QStringList{"Ergebnis: Funkruf wurde angenommen", ""}));
}

void CallTraceTest::killedDuringCalls() {
    QVERIFY2(QFileInfo(WorkerPath("calltrace")).isExecutable(),
             qPrintable(WorkerPath("calltrace")));
    TempProgramDir dir;
    // One whole call of the worker, as the trace's format says it must read.
    const QStringList call{"Anschluß COM2 (/dev/ttyS1), 2400,N,8,1",
                           "Modem wird initialisiert",
                           "> ATZ",
                           "< ATZ",
                           "< OK",
                           "Verbindungsaufbau - Empfänger",
                           "> ATDP016811234567;",
                           "< ATDP016811234567;",
                           "< OK",
                           "Eingabe abwarten",
                           "DTMF anmelden",
                           "> ATDT#;",
                           "< ATDT#;",
                           "< OK",
                           "Message senden",
                           "> ATDT112#;",
                           "< ATDT112#;",
                           "< OK",
                           "Verbindungsabbau",
                           "> ATH0",
                           "< ATH0",
                           "< OK",
                           "Ergebnis: Funkruf wurde angenommen",
                           ""};

    const quint32 seed = CrashSeed();
    QRandomGenerator random(seed);
    constexpr int Kills = 60;
    int midCall = 0;
    bool traced = false;
    for (int kill = 1; kill <= Kills; ++kill) {
        QProcess worker;
        worker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        worker.start(WorkerPath("calltrace"), {dir.Path()});
        QVERIFY2(worker.waitForReadyRead(20000), "worker did not start");
        QCOMPARE(worker.readAllStandardOutput(), QByteArray("ready\n"));
        QThread::usleep(random.bounded(20001));
        worker.kill();
        QVERIFY(worker.waitForFinished(10000));
        QVERIFY2(worker.exitStatus() == QProcess::CrashExit, "worker ended by itself");

        const QByteArray bytes = dir.Read("LETZTERRUF.TXT");
        if (bytes.isEmpty() && !traced) {
            continue;  // killed before its first trace
        }
        traced = true;
        // Always one call's header and whole lines of that call alone, in its order.
        const QString where =
            QStringLiteral("kill %1:\n%2").arg(kill).arg(QString::fromUtf8(bytes));
        QVERIFY2(bytes.endsWith('\n'), qPrintable(where));
        QStringList header;
        const QStringList body = TraceBody(bytes, &header);
        QVERIFY2(HeaderLine.match(header.value(0)).hasMatch(), qPrintable(where));
        QVERIFY2(QRegularExpression("^Ruf an Lauf \\d+ \\(1234567\\)$")
                     .match(header.value(1))
                     .hasMatch(),
                 qPrintable(where));
        QVERIFY2(body.size() <= call.size() && body.last().isEmpty() &&
                     body == call.mid(0, body.size() - 1) + QStringList{""},
                 qPrintable(where));
        if (body.size() < call.size()) {
            ++midCall;
        }
        // A temporary file a kill left is removed by the next call's trace.
        QVERIFY2(QDir(dir.Path()).entryList({"LETZTERRUF.TXT.tmp-*"}, QDir::Files).size() <= 1,
                 qPrintable(where));
    }
    QVERIFY(traced);
    qInfo("calltrace_kills=%d calltrace_cut_mid_call=%d", Kills, midCall);
}

QTEST_GUILESS_MAIN(CallTraceTest)
#include "tst_calltrace.moc"
