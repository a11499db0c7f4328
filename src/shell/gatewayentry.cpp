// SPDX-License-Identifier: GPL-3.0-or-later
// The entry of the gateway module librufblitz-gateway.so, which the program loads by this name
// for --snpp (see RunProgram): the gateway's network code loads with it and with nothing else.
#include "common/console.h"
#include "gateway/gateway.h"
#include "shell/program.h"

extern "C" __attribute__((visibility("default"))) int RufblitzRunGateway(int argc, char** argv) {
    using namespace rufblitz;
    const ParsedCommandLine command = ProgramCommandLine(argc, argv);
    if (!command.Arguments.isEmpty()) {
        TellOnConsole(QStringLiteral(
            "Das Gateway (--snpp) nimmt keine Befehlszeile; seine Rufe kommen über SNPP oder von "
            "einem zweiten Aufruf wie rufblitz /Meier."));
        return 2;
    }
    GatewayOptions options;
    options.Listen = command.Options.Snpp.value_or(QString());
    options.Verbose = ProgramOptionsFor(command.Options).Verbose;
    // The arguments are the program's, not options for Qt.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    return RunGateway(qtArgc, qtArgv, options);
}
