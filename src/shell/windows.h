// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QTranslator;
class QWidget;

// Everything of the program that shows a window lives in the window module, which RunProgram
// loads only when a window is to be shown (shell/program); shell/windowentry is its entry.
namespace rufblitz {

// With a display (or a platform asked for without one): the main window, or one page from the
// command line in the transmission window.
int RunWithWindows(int argc, char** argv);

// Qt's own texts (message box buttons and the like) in German. False when the translation is
// not installed; Qt's English texts remain.
bool InstallGermanTranslations(QTranslator& translator);

// The program icon on every window. False when it cannot be drawn.
bool InstallProgramIcon();

// The look every window of the program shares: its style, font and icon. Call once, after the
// QApplication has been made.
void ApplyProgramLook();

// A signal to end the program (StopSignals) while the main window `main` is open: a call that
// runs is stopped and the event loop ends once its window has closed, with status 1 as for a
// cancelled call from the command line; without a call it ends at once with status 0, as after
// "Ende".
void EndForSignal(QWidget& main);

// Asked by a second start: the main window (or, while it stays hidden, the window in front of
// it) comes to the front.
void BringToFront(QWidget* mainWindow);

}  // namespace rufblitz
