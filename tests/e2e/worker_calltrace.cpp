// SPDX-License-Identifier: GPL-3.0-or-later
// Makes page calls for the crash test of the call's trace, until it is killed.
//
//   worker_calltrace <dir>   prints "ready", then pages "Lauf 1", "Lauf 2", ... (1234567, message
//                            112) for ever through the real call against the scripted modem in
//                            simulated time, without pauses, on program directory <dir>
//
// Each call rewrites <dir>/LETZTERRUF.TXT, so that a kill hits one at any point of it.

#include <QCoreApplication>
#include <cstdio>

#include "common/programstate.h"
#include "storage/settings.h"
#include "support/calldriver.h"
#include "support/scriptedport.h"
#include "support/testsupport.h"
#include "transmission/callsequence.h"

using namespace rufblitz;
using namespace rufblitz::test;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: worker_calltrace <dir>\n", stderr);
        return 2;
    }
    ProgramState state;
    state.Paths.ProgramDirectory = QString::fromLocal8Bit(argv[1]);
    LoadSettings(state.Paths.IniPath(), state.Settings);
    state.Settings.Initstring = QStringLiteral("ATDP");
    state.Settings.PauseRuf = 0;
    state.Adapters.Pauses = {0, 0, 0, 0};
    SimulatedTime time(state);
    ScriptedPort port(time.clock);
    CallSequence call(*state.Adapters.Clock, port);

    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (qint64 n = 1;; ++n) {
        PageRequest page;
        page.Number = QStringLiteral("1234567");
        page.Message = QStringLiteral("112");
        page.RecipientName = QStringLiteral("Lauf %1").arg(n);
        RunToEnd(call, page, CallSetupFor(state), time.clock);
        port.Events.clear();
    }
}
