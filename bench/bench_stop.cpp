// SPDX-License-Identifier: GPL-3.0-or-later
// A command-line page told to end: SIGTERM to the real rufblitz binary while it waits for the
// network's prompt (a 27-s pause after the dial) and while it waits for the dial's reply (a
// simulator that answers only after 30 s), measured from outside.
//   bench_stop [runs]   (default 5 of each)
// Prints stop_ms_runs_* and stop_ms_* (medians): from the signal to the process's end, the hang-up
// and its log record included; the program is to take at most 2000 ms.
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "outside.h"
#include "support/modemsim.h"
#include "support/process.h"

using namespace rufblitz::bench;
using rufblitz::test::ModemSim;

namespace {

enum Moment { Pause, DialReply, MomentCount };
const char* const MomentNames[MomentCount] = {"pause", "reply_wait"};

std::optional<double> StopOnce(Moment moment) {
    ModemSim sim(moment == DialReply ? QStringList{"--dial-delay", "30000"} : QStringList{});
    QTemporaryDir dir;
    QString home;
    QString runtime;
    if (!sim.Start() || !PrepareRunDirectories(dir, home, runtime)) {
        return std::nullopt;
    }
    sim.WriteIni(home, 2, "[Modem]\r\nPauseRuf=27\r\n");
    const pid_t pid =
        Spawn(QStringLiteral(RUFBLITZ_BINARY), {QStringLiteral("/#R:1234567M:112")},
              rufblitz::test::ProgramEnvironment(home, runtime), QDir(home).filePath("out"));
    // The dial is the second command; in the pause its OK has come.
    const bool there = moment == DialReply ? sim.WaitForEvent(QStringLiteral("command"), 2)
                                           : sim.WaitForEvent(QStringLiteral("result"), 2);
    if (pid < 0 || !there) {
        if (pid >= 0) {
            Stop(pid);
        }
        return std::nullopt;
    }
    SleepMs(500);
    const double signalled = MonotonicMs();
    ::kill(pid, SIGTERM);
    const Reaped reaped = Reap(pid, 20000);
    const double ms = MonotonicMs() - signalled;
    const QString out = ReadText(QDir(home).filePath("out"));
    if (!reaped.inTime || reaped.exitCode != 1 ||
        out != QLatin1String("Ruf wurde abgebrochen!\n")) {
        std::fprintf(stderr, "bench_stop: the %s run ended with %d, printed \"%s\"\n",
                     MomentNames[moment], reaped.exitCode, qPrintable(out.trimmed()));
        return std::nullopt;
    }
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    for (int m = 0; m < MomentCount; ++m) {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            const std::optional<double> ms = StopOnce(Moment(m));
            if (!ms) {
                return 1;
            }
            times.push_back(*ms);
        }
        std::printf("stop_ms_runs_%s=%s\n", MomentNames[m], qPrintable(Joined(times, 1)));
        std::printf("stop_ms_%s=%.1f\n", MomentNames[m], Median(times));
    }
    return 0;
}
