// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include "common/mainwindowlink.h"
#include "platform/launcherstore.h"
#include "shell/mainmenu.h"
#include "shell/statuslinerule.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace rufblitz {

struct ProgramState;
struct PlannedOutcome;
class Announcer;
class FrmLogDat;

// The main window: choose a recipient, edit number and message, send, and reach every other
// window through the menus. A page from the command line needs no main window.
class Hauptform final : public QMainWindow, public MainWindowLink {
    Q_OBJECT
  public:
    explicit Hauptform(ProgramState& state, QWidget* parent = nullptr);
    ~Hauptform() override;

    // The load sequence: the window shows itself, filled from the book, and waits for the user.
    void Load();

    // MainWindowLink
    QWidget* Window() override { return this; }
    QString RecipientName() const override;
    void ClearMessage() override;
    void TransmissionWindowClosed() override;
    void SetStatusText(const QString& text) override;
    void MoveFocusOn(int elements) override;
    rufblitz::EditMenu& EditMenu() override { return *editMenu_; }

    // A transmission has ended and its outcome waits to be shown when the send button next gets
    // the focus.
    bool OutcomePending() const { return statusRule_.OutcomePending(); }

    // The group chosen in cboName, or "" when a recipient or nothing is chosen.
    QString ChosenGroup() const;
    // Empties cboName and fills it again from the recipient book and the groups.
    void FillRecipientList();
    // Reads the slot of the entry at `index` of cboName into number and message.
    void ChooseRecipient(int index);
    // The send command (button, Alt+S, Enter).
    void Send();
    // The menu commands.
    void Exit();
    void PlaceIcon();
    void OpenRecipientBook();
    void OpenGroups();
    void OpenLogViewer();
    void OpenSettings();
    void OpenReRegistration();
    void OpenAbout();
    void OpenHelpSearch();
    void OpenHelpContents();

  signals:
    // The window has closed: the program is to end.
    void Closed();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildWindow();
    void BuildMenus();
    void Run(MenuCommand command);
    // Asks whether the program is to end, and closes the window on Yes.
    void AskToExit();
    // After a page: the focus back where it was, the outcome in the status line.
    void SendEnded(const QPointer<QWidget>& hadFocus);
    // Pages every member of the group with the typed message, then tells how each call ended.
    void SendToGroup(const QString& groupName);
    void GroupSendEnded(const QString& groupName, const QList<PlannedOutcome>& outcomes);
    StatusLineRule::Element StatusElement(const QWidget* element) const;
    // Shows `text` in the status line, and with `announce` tells a screen reader.
    void ShowStatus(const QString& text, bool announce);

    ProgramState& state_;
    rufblitz::EditMenu* editMenu_ = nullptr;
    QComboBox* recipientList_ = nullptr;  // cboName
    QLineEdit* numberBox_ = nullptr;      // txtEmpfängernummer
    QLineEdit* messageBox_ = nullptr;     // txtNachricht
    QPushButton* sendButton_ = nullptr;   // cmdSenden
    QLineEdit* statusLine_ = nullptr;     // txtStatus
    Announcer* announcer_ = nullptr;      // in Frame3D2, the status bar
    QPointer<FrmLogDat> logViewer_;
    LauncherStore launchers_;  // what the icon dialog places launchers with
    StatusLineRule statusRule_;
    bool closing_ = false;
    bool exitConfirmed_ = false;  // the user has said Yes to ending
    bool exitAsked_ = false;      // the question is on the screen
    bool inCloseEvent_ = false;
};

// How cboName shows a group: "Bereitschaft (Gruppe)".
QString GroupEntryText(const QString& groupName);

}  // namespace rufblitz
