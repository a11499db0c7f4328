#pragma once

#include <QString>
#include <functional>

namespace rufblitz {

struct PageRequest;
struct ProgramState;
class SingleInstance;

// The program: start-up, the main window or one page from the command line, and the exit
// status. main() only calls this. Without a display a command-line page runs here with no widget
// and no window system at all; everything that shows a window lives in the window module
// (shell/windows), which this loads only when a window is to be shown. Leading options
// (--help, --version, --verbose, "--"; see ParseCommandLine) are taken off first, and the window
// module gets the arguments without them.
int RunProgram(int argc, char** argv);

// Everything after the program's name: the arguments joined by single blanks, so that
// `/Hans Meier` arrives whole.
QString ArgumentString(int argc, char** argv);

// Whether a window can be shown: DISPLAY or WAYLAND_DISPLAY is set.
bool DisplayAvailable();

// Where the help file is looked for: the program's directory, beside the executable, then the
// installed copy under <executable directory>/../share/rufblitz.
QString HelpFilePath(const QString& programDirectory);

// The part of the start that every way of running shares: the program's directory, the
// single-instance guard and the settings. False when another copy runs: it has been asked to come
// to the front, and this one is to end without sending anything.
bool StartUp(ProgramState& state, SingleInstance& instance);
inline const QString AlreadyRunningText = QStringLiteral("Das Programm ist bereits gestartet");

// The page the command line asks for, or nothing after telling the user why not (`tell`).
// Empties the response buffer for the call.
bool PageForCommandLine(ProgramState& state, const QString& arguments,
                        const std::function<void(const QString&)>& tell, PageRequest* page);

// After a command-line call: the outcome line on standard output (when a call was made) and the
// exit status, 0 when the page was accepted, 1 when a call was made and failed or was cancelled,
// 2 when nothing was sent.
int FinishCommandLine(const ProgramState& state);
int CommandLineExitStatus(const ProgramState& state);

}  // namespace rufblitz
