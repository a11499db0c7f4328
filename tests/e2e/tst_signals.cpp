// SPDX-License-Identifier: GPL-3.0-or-later
// A call that is told to end: SIGTERM, SIGINT or SIGHUP to the real binary while it pages the
// modem simulator (a monitoring system's time limit, Ctrl+C, a closed terminal), and SIGKILL,
// which it cannot catch. What the user and the log are left with, and that the port is let go.

#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "storage/log.h"
#include "support/modemsim.h"
#include "support/process.h"
#include "support/recordbytes.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

const QString Cancelled = QStringLiteral("Ruf wurde abgebrochen!");
const QByteArray Interrupted = "Ruf wurde unterbrochen!";

// Where a call is when the signal comes.
enum class Moment {
    Pause,      // in the wait for the network's prompt, 7 s and PauseRuf (27 s) after the dial
    DialReply,  // in the wait for the dial's reply, which the simulator gives only after 30 s
};

// A display for the program, drawn offscreen: the page then runs in the transmission window.
void WithDisplay(QProcessEnvironment& env) {
    env.insert("DISPLAY", ":rufblitz-test");
    env.insert("QT_QPA_PLATFORM", "offscreen");
}

// The lock file the serial library keeps for `device` while it has it open, if it is there.
QStringList LockFilesFor(const QString& device) {
    QString name = device;
    name.replace('/', '_');
    return QDir("/run/lock").entryList({"LCK.." + name}, QDir::Files | QDir::System);
}

// Whether process `pid` has a handler of its own for `signalNumber` (/proc's SigCgt mask).
bool Catches(qint64 pid, int signalNumber) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return false;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            const quint64 mask = line.mid(7).trimmed().toULongLong(nullptr, 16);
            return (mask >> (signalNumber - 1) & 1) != 0;
        }
    }
    return false;
}

// The program on the simulator with a page to 1234567 under way, stopped at `moment`.
struct RunningPage {
    RunningPage(Moment moment, bool display)
        : sim(moment == Moment::DialReply ? QStringList{"--dial-delay", "30000"} : QStringList{}) {
        if (!sim.Start()) {
            return;
        }
        sim.WriteIni(home.Path(), 2, "[Modem]\r\nPauseRuf=27\r\n");
        QProcessEnvironment env = ProgramEnvironment(home.Path(), runtime.path());
        if (display) {
            WithDisplay(env);
        }
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(RUFBLITZ_BINARY), {"/#R:1234567M:112"});
        // The dial is the second command; in the pause its OK has come.
        started = process.waitForStarted() &&
                  (moment == Moment::DialReply ? sim.WaitForEvent("command", 2)
                                               : sim.WaitForEvent("result", 2));
        // Well into the step, not at its first millisecond.
        QTest::qWait(300);
    }

    // Sends `signalNumber` and waits for the end; the milliseconds it took are printed.
    Outcome Signal(int signalNumber) {
        QElapsedTimer timer;
        timer.start();
        ::kill(pid_t(process.processId()), signalNumber);
        // A bound that only catches a program that does not end: the two seconds it should
        // take are the simulator transcript's business and the benchmark's.
        Outcome o = CollectOutcome(process, 20000);
        qInfo("from signal %d to the end: %lld ms", signalNumber, timer.elapsed());
        return o;
    }

    QByteArray Log() const { return home.Read("LOG.DAT"); }

    ModemSim sim;
    TempProgramDir home;
    QTemporaryDir runtime;
    QProcess process;
    bool started = false;
};

}  // namespace

class TestSignals : public QObject {
    Q_OBJECT

  private slots:
    // A signal to end is a cancel: the line is hung up (ATH0 when the modem listens for
    // commands; in a reply wait the port is closed at once, which drops DTR), the call is logged
    // as cancelled, the outcome line printed, exit status 1, and no lock is left on the port.
    void endingSignalCancelsTheCall_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<int>("moment");
        QTest::addColumn<bool>("display");
        QTest::addColumn<QStringList>("commands");

        const QStringList dialled{"ATZ", "ATDT016811234567;"};
        const int pause = int(Moment::Pause);
        const int reply = int(Moment::DialReply);
        QTest::newRow("SIGTERM in a pause")
            << SIGTERM << pause << false << dialled + QStringList{"ATH0"};
        QTest::newRow("SIGINT in a pause")
            << SIGINT << pause << false << dialled + QStringList{"ATH0"};
        QTest::newRow("SIGHUP in a pause")
            << SIGHUP << pause << false << dialled + QStringList{"ATH0"};
        QTest::newRow("SIGTERM in a reply wait") << SIGTERM << reply << false << dialled;
        QTest::newRow("SIGHUP in a reply wait") << SIGHUP << reply << false << dialled;
        QTest::newRow("SIGTERM in a pause, transmission window")
            << SIGTERM << pause << true << dialled + QStringList{"ATH0"};
        QTest::newRow("SIGINT in a reply wait, transmission window")
            << SIGINT << reply << true << dialled;
    }
    void endingSignalCancelsTheCall() {
        QFETCH(int, signalNumber);
        QFETCH(int, moment);
        QFETCH(bool, display);
        QFETCH(QStringList, commands);
        RunningPage page(Moment(moment), display);
        QVERIFY(page.started);
        QVERIFY(!LockFilesFor(page.sim.Device()).isEmpty() || !QFileInfo("/run/lock").isWritable());

        const Outcome o = page.Signal(signalNumber);

        QVERIFY2(o.status == 1, qPrintable(o.errors));
        QCOMPARE(o.out, Cancelled + "\n");
        QCOMPARE(page.sim.Commands(), commands);
        QVERIFY(page.sim.WaitForEvent("port", 2));
        const QByteArray log = page.Log();
        QCOMPARE(log.size(), 95);
        QCOMPARE(log.left(20), FixedField("1234567", 20));
        QCOMPARE(log.mid(38),
                 FixedField(Cancelled.toLatin1(), 40) + FixedField("112", 15) + "\r\n");
        QCOMPARE(LockFilesFor(page.sim.Device()), QStringList());
    }

    // SIGKILL cannot be caught: the record written when the modem dialogue began is what is
    // left, whole, and says so. The next call's record comes after it.
    void killedCallLeavesItsRecord() {
        RunningPage page(Moment::Pause, false);
        QVERIFY(page.started);
        const Outcome o = page.Signal(SIGKILL);
        QCOMPARE(o.status, -2);
        const QByteArray log = page.Log();
        QCOMPARE(log.size(), 95);
        QCOMPARE(log.left(20), FixedField("1234567", 20));
        QCOMPARE(log.mid(38), FixedField(Interrupted, 40) + FixedField("112", 15) + "\r\n");

        page.sim.WriteIni(page.home.Path(), 2, "[Modem]\r\nInitstring=ATDP\r\nPauseRuf=0\r\n");
        const Outcome next = RunRufblitz(page.home.Path(), {"/#R:7654321M:9"});
        QVERIFY2(next.status == 0, qPrintable(next.errors));
        const QList<LogRecord> records = ReadLog(page.home.File("LOG.DAT"));
        QCOMPARE(records.size(), 2);
        QCOMPARE(records[0].Result.trimmed(), QString::fromLatin1(Interrupted));
        QCOMPARE(records[1].Name.trimmed(), QStringLiteral("7654321"));
        QCOMPARE(records[1].Result.trimmed(), QStringLiteral("Funkruf wurde angenommen"));
    }

    // With no call under way a signal ends the program as "Ende" does: the main window, shown
    // offscreen, goes and the program ends with status 0, nothing sent or logged.
    void signalWithoutCallEndsTheProgram() {
        ModemSim sim;
        QVERIFY(sim.Start());
        TempProgramDir home;
        sim.WriteIni(home.Path());
        QTemporaryDir runtime;
        QProcess process;
        QProcessEnvironment env = ProgramEnvironment(home.Path(), runtime.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(RUFBLITZ_BINARY), QStringList());
        QVERIFY(process.waitForStarted());
        // Up, and listening for the signal.
        QVERIFY(WaitFor([&] {
            return QFileInfo::exists(runtime.filePath("rufblitz.instance")) &&
                   Catches(process.processId(), SIGTERM);
        }));
        ::kill(pid_t(process.processId()), SIGTERM);
        const Outcome o = CollectOutcome(process, 20000);
        QVERIFY2(o.status == 0, qPrintable(o.errors));
        QCOMPARE(sim.Commands(), QStringList());
        QVERIFY(home.Read("LOG.DAT").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSignals)
#include "tst_signals.moc"
