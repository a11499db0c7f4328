#pragma once

#include <QFont>
#include <QMessageBox>
#include <QString>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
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

// Elements made by name and placed in twips within `parent`. A help context of 0 sets none.
QLabel* AddLabel(QWidget* parent, const QString& objectName, const QString& caption, int left,
                 int top, int width, int height);
QPushButton* AddButton(QWidget* parent, const QString& objectName, const QString& caption, int left,
                       int top, int width, int height, int helpContext = 0);
QFrame* AddPanel3D(QWidget* parent, const QString& objectName, int left, int top, int width,
                   int height);

// A read-only status line without a frame, grey as the window. ShowStatusText puts a text in
// it so that its beginning shows, however long it is.
QLineEdit* AddStatusLine(QWidget* parent, const QString& objectName, int left, int top, int width,
                         int height);
void ShowStatusText(QLineEdit* line, const QString& text);

// One row of a settings form, in twips: a label with the access key (60 twips below the row's
// top) and beside it the element, filling a sunken panel of its own.
struct FormRowLayout {
    int LabelLeft;
    int LabelWidth;
    int LabelHeight;
    int PanelLeft;
    int PanelHeight;
};
// Puts `element` into such a row at `top`; label and panel are named after the element without
// its kind prefix ("txtPLZ": "lblPLZ", "pnlPLZ").
void PlaceInFormRow(QWidget* parent, QWidget* element, const QString& objectName,
                    const QString& caption, const FormRowLayout& layout, int top, int panelWidth,
                    int helpContext);
template <typename Element>
Element* AddFormRow(QWidget* parent, Element* element, const QString& objectName,
                    const QString& caption, const FormRowLayout& layout, int top, int panelWidth,
                    int helpContext) {
    PlaceInFormRow(parent, element, objectName, caption, layout, top, panelWidth, helpContext);
    return element;
}

// Pressing any mouse button on `frame` moves its whole window, as a title-bar drag does.
void EnableWindowDrag(QWidget* frame);

// The status text of an element (kept as its tag) and its help context number; F1 on the
// focused element or on a highlighted menu item opens the topic (see InstallHelpKey).
void SetTag(QObject* element, const QString& tag);
QString Tag(const QObject* element);
void SetHelpContext(QObject* element, int context);
int HelpContext(const QObject* element);  // 0 when none
// Opens help topic `context` for the main window (for `owner` when there is none); nothing when
// there is no help viewer.
void ShowHelpTopic(ProgramState& state, QWidget* owner, int context);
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
