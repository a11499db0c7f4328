// What the transmission window costs while a call waits: the real rufblitz binary on a real X
// server sends a command-line page with PauseRuf=10, and its CPU time is sampled over an
// interval inside that pause (which the simulator's transcript places: from the dial's OK to
// the log-in tone command). Beside it, a bare window that moves one ring every 200 ms, sampled
// over an interval of the same length at the same age of its window. One run of each.
//   bench_pause
// Prints pause_cpu_ms_rufblitz, pause_cpu_ms_bare, pause_cpu_ratio: the CPU time the scheduler
// counted for all threads (/proc/<pid>/task/*/schedstat, in nanoseconds). Both windows take a
// dozen milliseconds in the interval, so the user + system time of /proc/<pid>/stat, in 10-ms
// clock ticks, cannot tell them apart; it is printed too (pause_tick_cpu_*), and is the figure
// where the kernel keeps no schedstat.
#include <QCoreApplication>
#include <QDir>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdio>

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

int Fail(const char* what, const QString& errFile = {}) {
    std::fprintf(stderr, "bench_pause: %s\n", what);
    if (!errFile.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(ReadText(errFile).trimmed()));
    }
    return 1;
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
        return Fail("cannot watch the display");
    }

    // The real binary during its pause.
    Sample program;
    double windowAgeMs = 0;
    double pauseMs = 0;
    QString title;
    {
        ModemSim sim;
        QTemporaryDir dir;
        QString home;
        QString runtime;
        if (!sim.Start() || !PrepareRunDirectories(dir, home, runtime)) {
            return Fail("cannot start the simulator or prepare a program directory");
        }
        // Pulse dialling, so that the pause after the dial is PauseRuf alone.
        sim.WriteIni(home, 2,
                     "[Modem]\r\nInitstring=ATDP\r\nPauseRuf=" +
                         QByteArray::number(PauseRufSeconds) + "\r\n");
        const QString errFile = dir.filePath(QStringLiteral("stderr"));
        const pid_t pid =
            Spawn(QStringLiteral(RUFBLITZ_BINARY), {QStringLiteral("/#R:1234567M:112")},
                  WindowEnvironment(home, runtime, server.Display()), {}, errFile);
        if (pid < 0) {
            return Fail("cannot start rufblitz");
        }
        const std::optional<MappedWindow> window = watch.WaitForMapped(pid, 60000);
        if (!window) {
            Stop(pid);
            return Fail("rufblitz showed no window", errFile);
        }
        title = window->title;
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
            return Fail("the dial was not answered with OK", errFile);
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
            return Fail("rufblitz ended during the pause", errFile);
        }
        if (!logIn || *logIn < s->endMs || s->startMs < *dialOk) {
            std::fprintf(stderr,
                         "bench_pause: the interval %.0f-%.0f ms is not inside the pause "
                         "%.0f-%.0f ms\n",
                         s->startMs, s->endMs, *dialOk, logIn ? *logIn : -1.0);
            return 1;
        }
        if (!shown) {
            return Fail("the transmission window was not shown during the pause");
        }
        program = *s;
        windowAgeMs = s->startMs - window->atMs;
        pauseMs = *logIn - *dialOk;
    }

    // The bare window, at the same age.
    Sample bare;
    {
        QTemporaryDir dir;
        QString home;
        QString runtime;
        if (!PrepareRunDirectories(dir, home, runtime)) {
            return Fail("cannot prepare a directory");
        }
        const QString errFile = dir.filePath(QStringLiteral("stderr"));
        const pid_t pid = Spawn(QStringLiteral(RUFBLITZ_BENCH_RING), {},
                                WindowEnvironment(home, runtime, server.Display()), {}, errFile);
        if (pid < 0) {
            return Fail("cannot start the ring window");
        }
        const std::optional<MappedWindow> window = watch.WaitForMapped(pid, 60000);
        if (!window) {
            Stop(pid);
            return Fail("the ring window did not show", errFile);
        }
        SleepMs(window->atMs + windowAgeMs - MonotonicMs());
        const std::optional<Sample> s = SampleCpu(pid);
        Stop(pid);
        if (!s) {
            return Fail("the ring window ended", errFile);
        }
        bare = *s;
    }

    std::printf("display=%s%s\n", qPrintable(server.Display()),
                server.OwnServer() ? " (Xvfb started for this run)" : "");
    std::printf("pause_window_rufblitz=%s\n", qPrintable(title));
    std::printf("pause_length_ms=%.0f\n", pauseMs);
    std::printf("pause_interval_ms=%.0f\n", program.endMs - program.startMs);
    std::printf("pause_window_age_ms=%.0f\n", windowAgeMs);
    std::printf("pause_tick_cpu_ms_rufblitz=%.0f\n", program.cpuMs);
    std::printf("pause_tick_cpu_ms_bare=%.0f\n", bare.cpuMs);
    std::printf("pause_tick_cpu_ratio=%s\n", qPrintable(Ratio(program.cpuMs, bare.cpuMs)));
    const bool scheduler = program.runTimeMs >= 0 && bare.runTimeMs >= 0;
    const double programMs = scheduler ? program.runTimeMs : program.cpuMs;
    const double bareMs = scheduler ? bare.runTimeMs : bare.cpuMs;
    std::printf("pause_cpu_ms_rufblitz=%.2f\n", programMs);
    std::printf("pause_cpu_ms_bare=%.2f\n", bareMs);
    std::printf("pause_cpu_ratio=%s\n", qPrintable(Ratio(programMs, bareMs)));
    std::printf(
        "bench_pause: over %.0f ms of a pause the transmission window took %.1f ms CPU, a bare "
        "ring window %.1f ms (x%s, %s)\n",
        program.endMs - program.startMs, programMs, bareMs, qPrintable(Ratio(programMs, bareMs)),
        scheduler ? "scheduler's count" : "clock ticks");
    return 0;
}
