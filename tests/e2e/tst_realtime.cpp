// SPDX-License-Identifier: GPL-3.0-or-later
// Pauses and time limits on the real clock: the real binary against the simulator, timed by the
// simulator's own monotonic clock. A pause must last its full length, a limit must end the wait
// within the second after it; the upper bounds leave room for a busy machine.

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "storage/settings.h"
#include "support/modemsim.h"
#include "support/process.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

constexpr qint64 SlackUs = 1'500'000;

Outcome RunPage(const TempProgramDir& home) {
    return RunRufblitz(home.Path(), {"/#R:1234567M:1"});
}

// The simulator's time of the first event of `kind` (with `field` = `value`) after `afterUs`.
qint64 TimeOf(const ModemSim& sim, const QString& kind, const QString& field, const QString& value,
              qint64 afterUs = 0) {
    for (const QJsonObject& e : sim.Transcript()) {
        const qint64 at = qint64(e.value("mono_us").toDouble());
        if (at > afterUs && e.value("kind").toString() == kind &&
            (field.isEmpty() || e.value(field).toString() == value)) {
            return at;
        }
    }
    return -1;
}

}  // namespace

class RealTimeTest : public QObject {
    Q_OBJECT

  private slots:
    void pausesLastTheirLength() {
        TempProgramDir home;
        ModemSim sim({"--dial-delay", "50", "--tone-delay", "10"});
        QVERIFY(sim.Start());
        sim.WriteIni(home.Path(), 2, "[Modem]\r\nInitstring=ATDP\r\nPauseRuf=2\r\n");
        const Outcome f = RunPage(home);
        QVERIFY2(f.status == 0, qPrintable(f.errors));
        QCOMPARE(f.out, QStringLiteral("Funkruf wurde angenommen\n"));

        // The pause after the reset's OK, PauseRuf after the dial's OK, the one after the log-in's
        // OK.
        const struct {
            QString answered;
            QString next;
            qint64 pauseUs;
        } pauses[] = {{"ATZ", "ATDP016811234567;", 1'000'000},
                      {"ATDP016811234567;", "ATDT#;", 2'000'000},
                      {"ATDT#;", "ATDT1#;", 2'000'000}};
        for (const auto& p : pauses) {
            const qint64 command = TimeOf(sim, "command", "line", p.answered);
            const qint64 ok = TimeOf(sim, "result", "text", "OK", command);
            const qint64 next = TimeOf(sim, "command", "line", p.next, ok);
            QVERIFY2(command > 0 && ok > 0 && next > 0, qPrintable(p.next));
            QVERIFY2(next - ok >= p.pauseUs && next - ok < p.pauseUs + SlackUs,
                     qPrintable(QStringLiteral("%1 after %2 us").arg(p.next).arg(next - ok)));
        }
    }

    void limitEndsTheWait() {
        // No modem answers: the reset's 5-s limit counts whole seconds, so the port closes
        // between 5 and 6 seconds after the command.
        TempProgramDir home;
        ModemSim sim({"--silent"});
        QVERIFY(sim.Start());
        sim.WriteIni(home.Path(), 2, "[Modem]\r\nInitstring=ATDP\r\nPauseRuf=0\r\n");
        const Outcome f = RunPage(home);
        QVERIFY2(f.status == 1, qPrintable(f.errors));
        QCOMPARE(f.out, QStringLiteral("Modem antwortete nicht!\n"));
        const qint64 command = TimeOf(sim, "command", "line", "ATZ");
        QVERIFY(command > 0);
        // The simulator may write down the close after the program has ended; the time it
        // notes is the close's all the same.
        QVERIFY(sim.WaitForEvent("port", 2));
        const qint64 closed = TimeOf(sim, "port", "state", "closed", command);
        QVERIFY(closed > 0);
        QVERIFY2(closed - command >= 5'000'000 && closed - command < 6'000'000 + SlackUs,
                 qPrintable(QString::number(closed - command)));
        QCOMPARE(sim.Commands(), QStringList{"ATZ"});
    }
};

QTEST_GUILESS_MAIN(RealTimeTest)
#include "tst_realtime.moc"
