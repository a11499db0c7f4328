// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QList>
#include <QString>

#include "common/helpcontext.h"
#include "common/panel3d.h"

class QDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QObject;
class QPushButton;
class QStyle;
class QWidget;

namespace rufblitz {

// The look of the program's windows and the elements they are built of, placed in twips.

// MS Sans Serif 8.25 of the Windows program, or the nearest narrow sans serif there is: the
// elements' twips sizes are made for it.
QFont ProgramFont();

// The application's style: the platform's own, but the menu bar's overflow arrow (never shown:
// the menus fit) is drawn rather than read from an image file, which would load every image
// format plugin while the program starts.
QStyle* NewProgramStyle();

// Makes a window without title bar (no system menu, no minimise or maximise box), with a fixed
// single border, the program's font and light grey.
void MakeToolWindow(QWidget* window);

// Shows `dialog` application modal, as exec() would, but without an event loop of its own: what
// it starts (a call, a modem test) runs on the program's one loop. It deletes itself when it
// closes; its finished signal tells the opener.
void ShowModalDialog(QDialog* dialog);

// Tab moves through `order` one after the other; a missing (null) element leaves a gap.
void SetTabOrder(const QList<QWidget*>& order);
// Light grey (C0C0C0) background; labels in dark blue (800000 in BGR order) where asked.
void ApplyGrey(QWidget* widget);
void ApplyDarkBlueText(QWidget* widget);

// A 3-D frame with an optional caption, and a sunken 3-D panel.
QGroupBox* MakeFrame3D(QWidget* parent, const QString& objectName, const QString& caption);
Panel3D* MakePanel3D(QWidget* parent, const QString& objectName);

// Elements made by name and placed in twips within `parent`.
QLabel* AddLabel(QWidget* parent, const QString& objectName, const QString& caption, int left,
                 int top, int width, int height);
QPushButton* AddButton(QWidget* parent, const QString& objectName, const QString& caption, int left,
                       int top, int width, int height, HelpContextId help = HelpNone);
Panel3D* AddPanel3D(QWidget* parent, const QString& objectName, int left, int top, int width,
                    int height);

// A read-only status line without a frame, grey as the window. ShowStatusText puts a text in
// it so that its beginning shows, however long it is.
QLineEdit* AddStatusLine(QWidget* parent, const QString& objectName, int left, int top, int width,
                         int height);
void ShowStatusText(QLineEdit* line, const QString& text);

// One row of a settings form, in twips: a label with the access key (60 twips below the row's
// top) and beside it the element, filling a sunken panel of its own; the label names the element.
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
                    HelpContextId help);
template <typename Element>
Element* AddFormRow(QWidget* parent, Element* element, const QString& objectName,
                    const QString& caption, const FormRowLayout& layout, int top, int panelWidth,
                    HelpContextId help) {
    PlaceInFormRow(parent, element, objectName, caption, layout, top, panelWidth, help);
    return element;
}

// The status text of an element, kept as its tag, as the main window shows it when the element
// gets the focus; a screen reader says it as the element's description.
void SetTag(QObject* element, const QString& tag);
QString Tag(const QObject* element);

// Selects the whole text of the focused line edit.
void SelectAllText();

}  // namespace rufblitz
