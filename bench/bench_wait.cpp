// SPDX-License-Identifier: GPL-3.0-or-later
// WaitForResponse against the modem simulator: what a wait costs and how soon it sees a reply.
//   wait_cpu_fraction        CPU time of a 10-second wait with no reply over its wall time
//   reply_latency_ms_median  from the simulator's last reply byte to the wait's return
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "common/programstate.h"
#include "platform/serialport.h"
#include "storage/settings.h"
#include "support/modemsim.h"
#include "support/testsupport.h"
#include "transmission/modemreplies.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

// CPU time of the whole process, user and system, over all its threads. The starting point means
// nothing by itself, so callers subtract two readings.
double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Microseconds on the monotonic clock, so that setting the system time cannot disturb a latency.
// The value is subtracted from the transcript's mono_us, so both must count from the same origin.
// Nanoseconds are cut off: 3 s and 4,500,999 ns give 3,004,500.
qint64 MonotonicMicros() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

std::unique_ptr<QtSerialPort> OpenPort(ModemSim& sim, TempProgramDir& dir, ProgramState& state) {
    if (!sim.Start()) {
        return nullptr;
    }
    sim.WriteIni(dir.Path(), 2);
    state.Paths.ProgramDirectory = dir.Path();
    Settings settings;
    if (!LoadSettings(state.Paths.IniPath(), settings)) {
        return nullptr;
    }
    auto port = std::make_unique<QtSerialPort>();
    port->Configure(PortConfigFor(settings).value_or(PortConfig{}));
    if (port->Open() != OpenResult::Opened) {
        return nullptr;
    }
    return port;
}

// One wait, WaitForResponse, on the program's event loop; the time it returned is noted in
// `returnedUs` (its Ended, as the call would see it).
CallOutcome WaitForResponse(ProgramState& state, SerialPort& port, const QString& command,
                            const QString& expected, int limitSeconds,
                            qint64* returnedUs = nullptr) {
    ReplyWait wait(*state.Adapters.Clock);
    QEventLoop loop;
    CallOutcome outcome = CallOutcome::NoResponse;
    QObject::connect(&wait, &ReplyWait::Ended, &loop, [&](CallOutcome o) {
        if (returnedUs != nullptr) {
            *returnedUs = MonotonicMicros();
        }
        outcome = o;
        loop.quit();
    });
    wait.Start(port, command, expected, limitSeconds);
    loop.exec();
    return outcome;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int exchanges = argc > 1 ? std::max(1, atoi(argv[1])) : 200;

    // (a) A wait that never gets an answer.
    {
        TempProgramDir dir;
        ModemSim sim({"--silent"});
        ProgramState state;
        auto port = OpenPort(sim, dir, state);
        if (!port) {
            std::fprintf(stderr, "bench_wait: cannot open the simulator\n");
            return 1;
        }
        QElapsedTimer wall;
        const double cpu0 = CpuSeconds();
        wall.start();
        WaitForResponse(state, *port, "ATZ\r", "OK", 10);
        const double wallS = wall.nsecsElapsed() / 1e9;
        const double cpuS = CpuSeconds() - cpu0;
        std::printf("wait_wall_s=%.3f\nwait_cpu_s=%.4f\nwait_cpu_fraction=%.5f\n", wallS, cpuS,
                    cpuS / wallS);
    }

    // (b) Replies as fast as the simulator gives them.
    {
        TempProgramDir dir;
        ModemSim sim;
        ProgramState state;
        auto port = OpenPort(sim, dir, state);
        if (!port) {
            std::fprintf(stderr, "bench_wait: cannot open the simulator\n");
            return 1;
        }
        QList<qint64> returned;
        for (int i = 0; i < exchanges; ++i) {
            qint64 at = 0;
            if (WaitForResponse(state, *port, "ATZ\r", "OK", 5, &at) != CallOutcome::Ok) {
                std::fprintf(stderr, "bench_wait: exchange %d failed\n", i);
                return 1;
            }
            returned << at;
        }
        sim.WaitForEvent("result", exchanges, 5000);
        QList<qint64> sent;
        for (const QJsonObject& e : sim.Events("tx")) {
            // The last piece the simulator wrote for each exchange ends with the result.
            if (e.value("data").toString().endsWith("OK\r\n")) {
                sent << qint64(e.value("mono_us").toDouble());
            }
        }
        if (sent.size() != returned.size() || sent.contains(0)) {
            std::fprintf(stderr, "bench_wait: transcript has %lld results with times for %lld\n",
                         static_cast<long long>(sent.size()),
                         static_cast<long long>(returned.size()));
            return 1;
        }
        QList<double> latency;
        for (qsizetype i = 0; i < sent.size(); ++i) {
            latency << (returned[i] - sent[i]) / 1000.0;
        }
        std::sort(latency.begin(), latency.end());
        std::printf("reply_exchanges=%lld\nreply_latency_ms_p90=%.3f\nreply_latency_ms_max=%.3f\n",
                    static_cast<long long>(latency.size()), latency[latency.size() * 9 / 10],
                    latency.last());
        std::printf("reply_latency_ms_median=%.3f\n", latency[latency.size() / 2]);
    }
    return 0;
}
