// SPDX-License-Identifier: GPL-3.0-or-later
// The start of the real rufblitz binary, watched from outside on a real X server, against a Qt
// Widgets hello-world: from the process's start to its main window being mapped, and its
// resident memory once the window is up and the memory has settled.
//   bench_startup [pairs]   (default 9; the two programs take turns)
// Prints startup_ms_median_*, startup_ratio, rss_kb_median_*, startup_rss_ratio.
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "display.h"
#include "outside.h"
#include "support/process.h"

using namespace rufblitz::bench;

namespace {

struct Run {
    double startupMs = 0;
    double rssKb = 0;
    QString title;
};

// Memory still moves while the window paints and fonts load; it has settled once it stays the
// same for half a second.
constexpr int SettleSampleMs = 100;
constexpr int SettleSamples = 5;
constexpr int SettleLimitMs = 10000;

std::optional<long> SettledRssKb(pid_t pid, bool& settled) {
    std::optional<long> last = VmRssKb(pid);
    int same = 0;
    const double end = MonotonicMs() + SettleLimitMs;
    settled = false;
    while (last && MonotonicMs() < end) {
        SleepMs(SettleSampleMs);
        const std::optional<long> now = VmRssKb(pid);
        if (!now) {
            return std::nullopt;
        }
        same = *now == *last ? same + 1 : 0;
        last = now;
        if (same >= SettleSamples) {
            settled = true;
            break;
        }
    }
    return last;
}

std::optional<Run> RunOnce(const QString& program, const QString& display, WindowWatch& watch) {
    QTemporaryDir dir;
    QString home;
    QString runtime;
    // Its own runtime directory: one copy a user may run, and the last one may not be gone yet.
    if (!PrepareRunDirectories(dir, home, runtime) ||
        !WriteDemoProgramDirectory(home, QStringLiteral("/nonexistent/rufblitz-modem"))) {
        std::fprintf(stderr, "bench_startup: cannot prepare %s\n", qPrintable(dir.path()));
        return std::nullopt;
    }
    const QProcessEnvironment env = WindowEnvironment(home, runtime, display);
    const QString errFile = dir.filePath(QStringLiteral("stderr"));

    const double start = MonotonicMs();
    const pid_t pid = Spawn(program, {}, env, {}, errFile);
    if (pid < 0) {
        std::fprintf(stderr, "bench_startup: cannot start %s\n", qPrintable(program));
        return std::nullopt;
    }
    const std::optional<MappedWindow> mapped = watch.WaitForMapped(pid, 60000);
    if (!mapped) {
        const Reaped r = Stop(pid);
        std::fprintf(stderr, "bench_startup: %s mapped no window (exit %d, signal %d): %s\n",
                     qPrintable(program), r.exitCode, r.signal,
                     qPrintable(ReadText(errFile).trimmed()));
        return std::nullopt;
    }
    Run run;
    run.startupMs = mapped->atMs - start;
    run.title = mapped->title;
    bool settled = false;
    const std::optional<long> rss = SettledRssKb(pid, settled);
    // A window may get its final title only after it shows.
    if (const QString now = watch.Title(mapped->window); !now.isEmpty()) {
        run.title = now;
    }
    // It asks before it closes; the window is no longer needed anyway.
    Stop(pid);
    if (!rss) {
        std::fprintf(stderr, "bench_startup: %s ended while its memory was read: %s\n",
                     qPrintable(program), qPrintable(ReadText(errFile).trimmed()));
        return std::nullopt;
    }
    if (!settled) {
        std::fprintf(stderr, "bench_startup: the memory of %s did not settle in %d ms\n",
                     qPrintable(program), SettleLimitMs);
    }
    run.rssKb = double(*rss);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const QString programs[2] = {QStringLiteral(RUFBLITZ_BINARY),
                                 QStringLiteral(RUFBLITZ_BENCH_HELLO)};
    const char* names[2] = {"rufblitz", "hello"};

    XServer server;
    if (!server.Start()) {
        std::fprintf(stderr, "bench_startup: no X server: %s\n", qPrintable(server.Problem()));
        return 1;
    }
    WindowWatch watch;
    if (!watch.Open(server.Display())) {
        std::fprintf(stderr, "bench_startup: cannot watch display %s\n",
                     qPrintable(server.Display()));
        return 1;
    }

    std::vector<double> startup[2];
    std::vector<double> rss[2];
    QString titles[2];
    for (int i = 0; i < pairs; ++i) {
        for (int which = 0; which < 2; ++which) {
            const std::optional<Run> run = RunOnce(programs[which], server.Display(), watch);
            if (!run) {
                return 1;
            }
            startup[which].push_back(run->startupMs);
            rss[which].push_back(run->rssKb);
            titles[which] = run->title;
        }
    }

    std::printf("display=%s%s\n", qPrintable(server.Display()),
                server.OwnServer() ? " (Xvfb started for this run)" : "");
    std::printf("runs=%d\n", pairs);
    double startupMedian[2];
    double rssMedian[2];
    for (int which = 0; which < 2; ++which) {
        startupMedian[which] = Median(startup[which]);
        rssMedian[which] = Median(rss[which]);
        std::printf("window_%s=%s\n", names[which], qPrintable(titles[which]));
        std::printf("startup_ms_runs_%s=%s\n", names[which], qPrintable(Joined(startup[which], 1)));
        std::printf("rss_kb_runs_%s=%s\n", names[which], qPrintable(Joined(rss[which])));
    }
    for (int which = 0; which < 2; ++which) {
        std::printf("startup_ms_median_%s=%.1f\n", names[which], startupMedian[which]);
    }
    std::printf("startup_ratio=%s\n", qPrintable(Ratio(startupMedian[0], startupMedian[1])));
    for (int which = 0; which < 2; ++which) {
        std::printf("rss_kb_median_%s=%.0f\n", names[which], rssMedian[which]);
    }
    std::printf("startup_rss_ratio=%s\n", qPrintable(Ratio(rssMedian[0], rssMedian[1])));
    std::printf(
        "bench_startup: rufblitz maps its main window after %.1f ms and settles at %.0f kB; the "
        "hello-world after %.1f ms at %.0f kB (x%s time, x%s memory, medians of %d runs)\n",
        startupMedian[0], rssMedian[0], startupMedian[1], rssMedian[1],
        qPrintable(Ratio(startupMedian[0], startupMedian[1])),
        qPrintable(Ratio(rssMedian[0], rssMedian[1])), pairs);
    return 0;
}
