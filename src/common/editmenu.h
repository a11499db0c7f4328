// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QAction;
class QMenu;
class QWidget;

namespace rufblitz {

struct ProgramState;

// The main window's Edit menu "&Bearbeiten" with its commands. The recipient book and the log
// viewer show the same menu as a popup after changing which items are visible.
class EditMenu : public QObject {
    Q_OBJECT
  public:
    // `nameList` is the main window's cboName: with the focus there, cut, copy and paste are
    // disabled when the menu opens.
    EditMenu(ProgramState& state, QWidget* menuParent, QWidget* nameList);
    ~EditMenu() override;

    QMenu* Menu() const { return menu_; }
    QAction* Cut() const { return cut_; }              // mnuBearbeitenAusschneiden
    QAction* Copy() const { return copy_; }            // mnuBearbeitenKopieren
    QAction* Paste() const { return paste_; }          // mnuBearbeitenEinfügen
    QAction* Separator() const { return separator_; }  // Trenn
    QAction* Log() const { return log_; }              // mnuBearbeitenLogdatei

    // Shows the menu as a popup at the mouse position (the opening rule runs as from the bar).
    void Popup();
    // The popup of a message box, on a right click there: the box takes the focus; cut, copy
    // and the log are offered, paste only while the clipboard holds text.
    void PopupFor(QWidget* box);

    // Ctrl+X, Ctrl+C and Ctrl+V in `edit` go to the menu's commands while they are enabled, as
    // menu shortcuts take precedence there; while disabled, the box handles them itself.
    void TakeShortcutsFrom(QWidget* edit);

    // The commands, as the menu items run them, on the widget that has the focus.
    void DoCut();
    void DoCopy();
    void DoPaste();

  signals:
    void LogRequested();

  private:
    void ApplyOpeningRule();

    ProgramState& state_;
    QWidget* nameList_;
    QMenu* menu_;
    QAction* cut_;
    QAction* copy_;
    QAction* paste_;
    QAction* separator_;
    QAction* log_;
};

}  // namespace rufblitz
