// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "shell/commandline.h"
#include "transmission/callplan.h"

namespace rufblitz {

struct ProgramState;
class SingleInstance;

// The program: start-up, the main window or one page from the command line, and the exit
// status. main() only calls this. Without a display a command-line page runs here with no widget
// and no window system at all; everything that shows a window lives in the window module
// (shell/windows), which this loads only when a window is to be shown. Leading options
// (--help, --version, --verbose, --warten, "--"; see ParseCommandLine) come before the command
// line.
int RunProgram(int argc, char** argv);

// The leading options and the command line (the rest joined by single blanks) of `argv`.
ParsedCommandLine ProgramCommandLine(int argc, char** argv);

// Whether a window can be shown: DISPLAY or WAYLAND_DISPLAY is set.
bool DisplayAvailable();

// Where the help file is looked for: the program's directory, beside the executable, then the
// installed copy under <executable directory>/../share/rufblitz.
QString HelpFilePath(const QString& programDirectory);

// The options as the program uses them: --verbose also when standard error is a terminal.
ProgramOptions ProgramOptionsFor(ProgramOptions options);

// The part of the start that every way of running shares: the program's directory, the
// single-instance guard and the settings. While another copy runs it returns what to tell the
// user (it has been asked to come to the front; with `waitSeconds` this start waits for it to
// end, that long at most, instead), and this one is to end without sending anything. So it does
// when the settings file exists but cannot be read: the text names the file and the reason.
QString StartUp(ProgramState& state, SingleInstance& instance,
                std::optional<int> waitSeconds = std::nullopt);
inline const QString AlreadyRunningText = QStringLiteral("Das Programm ist bereits gestartet");

// After StartUp: what the user must hear before anything else, one German sentence a data file
// (recipient book, log) that leads through another user's symbolic link. The program neither
// reads nor writes such a file; the rest goes on.
QStringList DataFileWarnings(const ProgramState& state);

// The calls a command line asks for: one page, or one for each member of a group.
struct CommandLineCalls {
    QList<PlannedCall> Calls;
    bool Group = false;
};
// Or nothing, after telling the user why not (`tell`).
std::optional<CommandLineCalls> CallsForCommandLine(
    ProgramState& state, const QString& arguments, const std::function<void(const QString&)>& tell);

// After the calls of a command line: on standard output the outcome line of a page (when a call
// was made), or one line "<name>: <outcome>" for each member of a group; then the exit status,
// 0 when every page was accepted, 1 when a call was made and anyone was not paged, 2 when nothing
// was sent.
int FinishCommandLine(const CommandLineCalls& calls, const QList<PlannedOutcome>& outcomes);

}  // namespace rufblitz
