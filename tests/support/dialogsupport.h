// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <memory>

#include "common/helpengine.h"

class QComboBox;
class QWidget;

namespace rufblitz {
struct ProgramState;
}

namespace rufblitz::test {

// A help engine that records the topics asked for and the window each was asked for.
class FakeHelp final : public HelpEngine {
  public:
    void SetHelpFile(const QString&) override {}
    void ShowTopic(int context, QWidget* owner) override {
        Topics << context;
        Owners << owner;
    }
    void ShowContents(QWidget*) override {}
    void ShowSearch(QWidget*) override {}
    void Quit() override {}
    QList<int> Topics;
    QList<QWidget*> Owners;
};

// Answers message boxes as they appear: each answer waits for the next modal QMessageBox,
// records its text and presses `button`. Use it before the action that opens the box.
class MessageBoxAnswerer {
  public:
    MessageBoxAnswerer();
    ~MessageBoxAnswerer();
    // Queue an answer for the next box.
    void Answer(QMessageBox::StandardButton button);
    // Texts of the boxes answered so far, and their icons, once every queued answer has been
    // given or no box has shown for a while (a box runs on the event loop: it is answered after
    // the action that showed it).
    QStringList Texts() const;
    QList<QMessageBox::Icon> Icons() const;
    int Pending() const;
    // Waits (processing events) until every queued answer has been given.
    bool WaitUntilAnswered(int timeoutMs = 5000) const;

  private:
    void WaitWhileBoxesShow() const;

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Closes a message box that nobody answered (with No), so that an unexpected box fails the test
// instead of blocking it; Texts holds what those boxes said.
class UnexpectedBoxes {
  public:
    UnexpectedBoxes();
    QStringList Texts;

  private:
    QTimer timer_;
    QPointer<QMessageBox> seen_;
};

// Installs the application-wide F1 handler for `state`, as the program does at start; the handler
// goes with the returned object (null when none was installed), so it cannot outlive the state.
std::unique_ptr<QObject> InstallHelpKeyFor(ProgramState& state);

// The texts of a list's entries, in order.
QStringList ItemTexts(const QComboBox* list);

// Shows `window` and waits until it is the active window, as a user would find it; `what` names
// it in the warning when it does not become active.
void ShowActive(QWidget* window, const char* what);
// The window manager activates a dialog again when a message box over it has gone; the offscreen
// platform does not, so a test does.
void ActivateAgain(QWidget* window, const char* what);

}  // namespace rufblitz::test
