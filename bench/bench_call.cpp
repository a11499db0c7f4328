// SPDX-License-Identifier: GPL-3.0-or-later
// One whole page call through the transmission window against the modem simulator, with real
// timers and the real serial port.
//   call_cpu_fraction    CPU time of the call over its wall time
//   call_overhead_ratio  wall time of the call over what the call has to wait anyway: the pauses
//                        plus the simulator's dial delay and one tone delay per touch tone
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <ctime>

#include "common/programstate.h"
#include "dialogs/frmsenden.h"
#include "storage/settings.h"
#include "support/fakemainwindow.h"
#include "support/modemsim.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

constexpr int DialDelayMs = 1000;
constexpr int ToneDelayMs = 100;
constexpr int PauseRufSeconds = 2;
const QString Initstring = QStringLiteral("ATDT");
const QString Message = QStringLiteral("0815");

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);

    ModemSim sim({"--dial-delay", QString::number(DialDelayMs), "--tone-delay",
                  QString::number(ToneDelayMs)});
    if (!sim.Start()) {
        std::fprintf(stderr, "bench_call: the modem simulator did not start\n");
        return 1;
    }
    TempProgramDir dir;
    sim.WriteIni(dir.Path(), 2,
                 "[Modem]\r\nPort=2\r\nInitstring=" + Initstring.toLatin1() +
                     "\r\nPauseRuf=" + QByteArray::number(PauseRufSeconds) + "\r\n");

    ProgramState state;
    state.Paths.ProgramDirectory = dir.Path();
    LoadSettings(state.Paths.IniPath(), state.Settings);
    FakeMainWindow main(state);
    main.Name = QStringLiteral("Bench");
    main.Number->setText(QStringLiteral("1234567"));
    main.Message->setText(Message);

    // Touch tones: "#" of the log-in, then the message digits and "#".
    const int tones = 1 + int(Message.size()) + 1;
    const double pauses =
        state.Adapters.Pauses.AfterReset +
        (Initstring.contains("DT") ? state.Adapters.Pauses.AfterToneDialling : 0.0) +
        PauseRufSeconds + 2 * state.Adapters.Pauses.AfterLogIn;
    const double expected = pauses + (DialDelayMs + tones * ToneDelayMs) / 1000.0;

    FrmSenden window(state, main.Page());
    QElapsedTimer wall;
    const double cpuStart = CpuSeconds();
    wall.start();
    window.exec();
    const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    const double cpuSeconds = CpuSeconds() - cpuStart;

    if (state.Shared.LastOutcome != CallOutcome::Accepted) {
        std::fprintf(stderr, "bench_call: the call failed: %s\n",
                     state.Shared.OutcomeText().toUtf8().constData());
        return 1;
    }
    std::printf("call_wall_s=%.3f\n", wallSeconds);
    std::printf("call_cpu_s=%.3f\n", cpuSeconds);
    std::printf("call_expected_s=%.3f\n", expected);
    std::printf("call_tones=%d (simulator saw %d)\n", tones, int(sim.Events("tone").size()));
    std::printf("call_cpu_fraction=%.4f\n", cpuSeconds / wallSeconds);
    std::printf("call_overhead_ratio=%.4f\n", wallSeconds / expected);
    return 0;
}
