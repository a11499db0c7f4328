// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace rufblitz {

// Without a display nobody can click a message box: its text goes to standard error as one line
// "Rufblitz: <text>".
void TellOnConsole(const QString& text);

// The outcome of a command-line page, as one line on standard output for a calling script.
void PrintOutcomeLine(const QString& text);

}  // namespace rufblitz
