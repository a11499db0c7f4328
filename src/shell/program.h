#pragma once

#include <QString>

class QTranslator;
class QWidget;

namespace rufblitz {

struct ProgramState;

// The program: start-up, the main window or one page from the command line, and the exit
// status. main() only calls this.
int RunProgram(int argc, char** argv);

// Everything after the program's name: the arguments joined by single blanks, so that
// `/Hans Meier` arrives whole.
QString ArgumentString(int argc, char** argv);

// Where the help file is looked for: the program's directory, beside the executable, then the
// installed copy under <executable directory>/../share/rufblitz.
QString HelpFilePath(const QString& programDirectory);

// Qt's own texts (message box buttons and the like) in German. False when the translation is
// not installed; Qt's English texts remain.
bool InstallGermanTranslations(QTranslator& translator);

// The program icon (our SVG) on every window. False when it cannot be drawn.
bool InstallProgramIcon();

// Asked by a second start: the main window (or, while it stays hidden, the window in front of
// it) comes to the front.
void BringToFront(QWidget* mainWindow);

// After a command-line page: 0 when it was accepted, 1 when a call was made and failed or was
// cancelled, 2 when nothing was sent.
int CommandLineExitStatus(const ProgramState& state);

}  // namespace rufblitz
