#pragma once

#include <QFont>
#include <QMessageBox>
#include <QString>

class QFrame;
class QGroupBox;
class QLabel;
class QWidget;

namespace rufblitz {

struct ProgramState;

// Twips (1/1440 inch) to pixels at the screen's logical resolution.
int TwipsToPixelsX(int twips);
int TwipsToPixelsY(int twips);
// Geometry in twips: left, top, width, height relative to the parent.
void PlaceTwips(QWidget* widget, int left, int top, int width, int height);
void ResizeTwips(QWidget* widget, int width, int height);

// Centres a window on its screen: left = (screen width - width) / 2, likewise top.
void CentreWindow(QWidget* window);

// The program-wide mouse pointer.
void ShowHourglass();
void ShowNormalPointer();

// MS Sans Serif 8.25 of the design, or the nearest narrow sans serif there is: the elements'
// twips sizes are made for it.
QFont ProgramFont();

// Makes a window without title bar (no system menu, no minimise or maximise box), with a fixed
// single border, the program's font and light grey.
void MakeToolWindow(QWidget* window);
// Light grey (C0C0C0) background; labels in dark blue (800000 in BGR order) where asked.
void ApplyGrey(QWidget* widget);
void ApplyDarkBlueText(QWidget* widget);

// A 3-D frame with an optional caption, and a sunken 3-D panel.
QGroupBox* MakeFrame3D(QWidget* parent, const QString& objectName, const QString& caption);
QFrame* MakePanel3D(QWidget* parent, const QString& objectName);

// Pressing any mouse button on `frame` moves its whole window, as a title-bar drag does.
void EnableWindowDrag(QWidget* frame);

// The status text of an element (kept as its tag) and its help context number; F1 on the
// focused element or on a highlighted menu item opens the topic (see InstallHelpKey).
void SetTag(QObject* element, const QString& tag);
QString Tag(const QObject* element);
void SetHelpContext(QObject* element, int context);
int HelpContext(const QObject* element);  // 0 when none
// Installs the application-wide F1 handler that opens state.help at the context number of the
// focused widget (or its nearest parent with one) or the highlighted menu action.
void InstallHelpKey(ProgramState& state);

// Selects the whole text of the focused line edit.
void SelectAllText();

enum class MsgIcon { None, Stop, Question };
enum class MsgButtons { Ok, YesNo };
// A message box titled "Rufblitz". Returns QMessageBox::Ok, Yes or No. With state.Headless the
// text goes to standard error as one line "Rufblitz: <text>" and the default button (OK, or Yes
// for a question) is the answer.
QMessageBox::StandardButton ShowMessage(ProgramState& state, QWidget* parent, const QString& text,
                                        MsgIcon icon = MsgIcon::Stop,
                                        MsgButtons buttons = MsgButtons::Ok);

}  // namespace rufblitz
