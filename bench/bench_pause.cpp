// SPDX-License-Identifier: GPL-3.0-or-later
// What the transmission window costs while a call waits: the real rufblitz binary on a real X
// server sends a command-line page with PauseRuf=10, and its CPU time is sampled over an
// interval inside that pause (which the simulator's transcript places: from the dial's OK to
// the log-in tone command). Beside it, a bare window that moves one ring every 200 ms, sampled
// over an interval of the same length at the same age of its window. A dozen milliseconds of CPU
// either way swing by a third from run to run, so several pairs run one after the other.
//   bench_pause [pairs]   (5 when not given)
// Prints pause_cpu_ms_rufblitz, pause_cpu_ms_bare (medians) and pause_cpu_ratio (the median of
// the pairs' ratios): the CPU time the scheduler counted for all threads
// (/proc/<pid>/task/*/schedstat, in nanoseconds). The user + system time of /proc/<pid>/stat, in
// 10-ms clock ticks, cannot tell a dozen milliseconds apart; it is printed too
// (pause_tick_cpu_*), and is the figure where the kernel keeps no schedstat.
#include <QCoreApplication>
#include <QDir>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "display.h"
#include "outside.h"
#include "support/modemsim.h"
#include "support/process.h"

using namespace rufblitz::bench;
using rufblitz::test::ModemSim;

namespace {

constexpr int PauseRufSeconds = 10;
// The interval starts a second into the pause and ends two seconds before the pause does, so
// that neither the dial's reply nor the next command falls into it.
constexpr double LeadMs = 1000;
constexpr double IntervalMs = 7000;

struct Sample {
    double cpuMs = 0;      // /proc/<pid>/stat
    double runTimeMs = 0;  // schedstat; -1 when not available
    double startMs = 0;
    double endMs = 0;
};

std::optional<Sample> SampleCpu(pid_t pid) {
    Sample s;
    s.startMs = MonotonicMs();
    const std::optional<double> cpu0 = StatCpuMs(pid);
    const std::optional<double> run0 = RunTimeMs(pid);
    SleepMs(IntervalMs - (MonotonicMs() - s.startMs));
    const std::optional<double> cpu1 = StatCpuMs(pid);
    const std::optional<double> run1 = RunTimeMs(pid);
    s.endMs = MonotonicMs();
    if (!cpu0 || !cpu1) {
        return std::nullopt;
    }
    s.cpuMs = *cpu1 - *cpu0;
    s.runTimeMs = run0 && run1 ? *run1 - *run0 : -1;
    return s;
}

// The time (CLOCK_MONOTONIC, ms) of the first transcript event that `match` accepts (it sees the
// events so far and the index of the one in question), waiting up to `timeoutMs` while `pid`
// lives.
template <typename Match>
std::optional<double> WaitForTranscript(const ModemSim& sim, pid_t pid, int timeoutMs,
                                        Match match) {
    const double end = MonotonicMs() + timeoutMs;
    while (MonotonicMs() < end && Alive(pid)) {
        const QList<QJsonObject> events = sim.Transcript();
        for (qsizetype i = 0; i < events.size(); ++i) {
            if (match(events, i)) {
                return events[i].value(QStringLiteral("mono_us")).toDouble() / 1000.0;
            }
        }
        SleepMs(10);
    }
    return std::nullopt;
}

QString Kind(const QJsonObject& e) {
    return e.value(QStringLiteral("kind")).toString();
}

QString Line(const QJsonObject& e) {
    return e.value(QStringLiteral("line")).toString();
}

void Complain(const char* what, const QString& errFile = {}) {
    std::fprintf(stderr, "bench_pause: %s\n", what);
    if (!errFile.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(ReadText(errFile).trimmed()));
    }
}

// The CPU a sample counts: the scheduler's when it kept it, else the clock ticks'.
double CpuMs(const Sample& s, bool scheduler) {
    return scheduler ? s.runTimeMs : s.cpuMs;
}

// The real binary during its pause.
struct ProgramRun {
    Sample sample;
    double windowAgeMs = 0;
    double pauseMs = 0;
    QString title;
};

std::optional<ProgramRun> MeasureProgram(const XServer& server, WindowWatch& watch) {
    ModemSim sim;
    QTemporaryDir dir;
    QString home;
    QString runtime;
    if (!sim.Start() || !PrepareRunDirectories(dir, home, runtime)) {
        Complain("cannot start the simulator or prepare a program directory");
        return std::nullopt;
    }
    // Pulse dialling, so that the pause after the dial is PauseRuf alone.
    sim.WriteIni(
        home, 2,
        "[Modem]\r\nInitstring=ATDP\r\nPauseRuf=" + QByteArray::number(PauseRufSeconds) + "\r\n");
    const QString errFile = dir.filePath(QStringLiteral("stderr"));
    const pid_t pid = Spawn(QStringLiteral(RUFBLITZ_BINARY), {QStringLiteral("/#R:1234567M:112")},
                            WindowEnvironment(home, runtime, server.Display()), {}, errFile);
    if (pid < 0) {
        Complain("cannot start rufblitz");
        return std::nullopt;
    }
    const std::optional<MappedWindow> window = watch.WaitForMapped(pid, 60000);
    if (!window) {
        Stop(pid);
        Complain("rufblitz showed no window", errFile);
        return std::nullopt;
    }
    // The dial's reply: an OK whose command was the dial.
    const std::optional<double> dialOk =
        WaitForTranscript(sim, pid, 120000, [](const QList<QJsonObject>& events, qsizetype i) {
            if (Kind(events[i]) != QLatin1String("result") ||
                events[i].value(QStringLiteral("text")).toString() != QLatin1String("OK")) {
                return false;
            }
            for (qsizetype k = i - 1; k >= 0; --k) {
                if (Kind(events[k]) == QLatin1String("command")) {
                    return Line(events[k]).startsWith(QLatin1String("ATDP"));
                }
            }
            return false;
        });
    if (!dialOk) {
        Stop(pid);
        Complain("the dial was not answered with OK", errFile);
        return std::nullopt;
    }
    SleepMs(*dialOk + LeadMs - MonotonicMs());
    const std::optional<Sample> s = SampleCpu(pid);
    const bool shown = watch.IsViewable(window->window);
    const std::optional<double> logIn =
        WaitForTranscript(sim, pid, 60000, [](const QList<QJsonObject>& events, qsizetype i) {
            return Kind(events[i]) == QLatin1String("command") &&
                   Line(events[i]) == QLatin1String("ATDT#;");
        });
    Stop(pid);
    if (!s) {
        Complain("rufblitz ended during the pause", errFile);
        return std::nullopt;
    }
    if (!logIn || *logIn < s->endMs || s->startMs < *dialOk) {
        std::fprintf(stderr,
                     "bench_pause: the interval %.0f-%.0f ms is not inside the pause "
                     "%.0f-%.0f ms\n",
                     s->startMs, s->endMs, *dialOk, logIn ? *logIn : -1.0);
        return std::nullopt;
    }
    if (!shown) {
        Complain("the transmission window was not shown during the pause");
        return std::nullopt;
    }
    return ProgramRun{*s, s->startMs - window->atMs, *logIn - *dialOk, window->title};
}

// The bare window, sampled at `ageMs` after it showed.
std::optional<Sample> MeasureBare(const XServer& server, WindowWatch& watch, double ageMs) {
    QTemporaryDir dir;
    QString home;
    QString runtime;
    if (!PrepareRunDirectories(dir, home, runtime)) {
        Complain("cannot prepare a directory");
        return std::nullopt;
    }
    const QString errFile = dir.filePath(QStringLiteral("stderr"));
    const pid_t pid = Spawn(QStringLiteral(RUFBLITZ_BENCH_RING), {},
                            WindowEnvironment(home, runtime, server.Display()), {}, errFile);
    if (pid < 0) {
        Complain("cannot start the ring window");
        return std::nullopt;
    }
    const std::optional<MappedWindow> window = watch.WaitForMapped(pid, 60000);
    if (!window) {
        Stop(pid);
        Complain("the ring window did not show", errFile);
        return std::nullopt;
    }
    SleepMs(window->atMs + ageMs - MonotonicMs());
    const std::optional<Sample> s = SampleCpu(pid);
    Stop(pid);
    if (!s) {
        Complain("the ring window ended", errFile);
        return std::nullopt;
    }
    return *s;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    XServer server;
    if (!server.Start()) {
        std::fprintf(stderr, "bench_pause: no X server: %s\n", qPrintable(server.Problem()));
        return 1;
    }
    WindowWatch watch;
    if (!watch.Open(server.Display())) {
        Complain("cannot watch the display");
        return 1;
    }

    const int pairs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    std::vector<ProgramRun> programs;
    std::vector<Sample> bares;
    for (int i = 0; i < pairs; ++i) {
        const std::optional<ProgramRun> program = MeasureProgram(server, watch);
        if (!program) {
            return 1;
        }
        const std::optional<Sample> bare = MeasureBare(server, watch, program->windowAgeMs);
        if (!bare) {
            return 1;
        }
        programs.push_back(*program);
        bares.push_back(*bare);
    }
    bool scheduler = true;
    for (int i = 0; i < pairs; ++i) {
        scheduler = scheduler && programs[i].sample.runTimeMs >= 0 && bares[i].runTimeMs >= 0;
    }
    std::vector<double> programMs, bareMs, ratios, programTicks, bareTicks;
    for (int i = 0; i < pairs; ++i) {
        programMs.push_back(CpuMs(programs[i].sample, scheduler));
        bareMs.push_back(CpuMs(bares[i], scheduler));
        ratios.push_back(bareMs.back() > 0 ? programMs.back() / bareMs.back() : 0);
        programTicks.push_back(programs[i].sample.cpuMs);
        bareTicks.push_back(bares[i].cpuMs);
    }
    const ProgramRun& first = programs.front();
    std::printf("display=%s%s\n", qPrintable(server.Display()),
                server.OwnServer() ? " (Xvfb started for this run)" : "");
    std::printf("pause_window_rufblitz=%s\n", qPrintable(first.title));
    std::printf("pause_length_ms=%.0f\n", first.pauseMs);
    std::printf("pause_interval_ms=%.0f\n", first.sample.endMs - first.sample.startMs);
    std::printf("pause_window_age_ms=%.0f\n", first.windowAgeMs);
    std::printf("pause_pairs=%d\n", pairs);
    std::printf("pause_tick_cpu_ms_runs_rufblitz=%s\n", qPrintable(Joined(programTicks)));
    std::printf("pause_tick_cpu_ms_runs_bare=%s\n", qPrintable(Joined(bareTicks)));
    std::printf("pause_tick_cpu_ratio=%s\n",
                qPrintable(Ratio(Median(programTicks), Median(bareTicks))));
    std::printf("pause_cpu_ms_runs_rufblitz=%s\n", qPrintable(Joined(programMs, 2)));
    std::printf("pause_cpu_ms_runs_bare=%s\n", qPrintable(Joined(bareMs, 2)));
    std::printf("pause_cpu_ratio_runs=%s\n", qPrintable(Joined(ratios, 2)));
    std::printf("pause_cpu_ms_rufblitz=%.2f\n", Median(programMs));
    std::printf("pause_cpu_ms_bare=%.2f\n", Median(bareMs));
    std::printf("pause_cpu_ratio=%.2f\n", Median(ratios));
    std::printf(
        "bench_pause: over %.0f ms of a pause the transmission window took %.1f ms CPU, a bare "
        "ring window %.1f ms (median of %d pairs; the pairs' ratios' median x%.2f, %s)\n",
        first.sample.endMs - first.sample.startMs, Median(programMs), Median(bareMs), pairs,
        Median(ratios), scheduler ? "scheduler's count" : "clock ticks");
    return 0;
}
