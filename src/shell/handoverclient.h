// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

#include "shell/commandline.h"

namespace rufblitz {

// While the gateway runs, a command-line page is handed to its queue: the page is resolved here
// as ever (a refusal is told and ends the start with 2), then this waits for the gateway's
// outcomes and ends as if it had called itself, with the same standard output and exit status.
// Nothing when no gateway runs: the start goes on as usual.
std::optional<int> PageThroughGateway(const QString& arguments, const ProgramOptions& options);

}  // namespace rufblitz
