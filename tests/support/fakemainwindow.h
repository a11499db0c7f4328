// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>
#include <QWidget>

#include "common/editmenu.h"
#include "common/mainwindowlink.h"
#include "transmission/callsequence.h"

namespace rufblitz::test {

// Stands in for the main window where a test needs only what the other windows use of it.
class FakeMainWindow final : public QWidget, public MainWindowLink {
  public:
    explicit FakeMainWindow(ProgramState& state);
    ~FakeMainWindow() override;

    QWidget* Window() override { return this; }
    QString RecipientName() const override { return Name; }
    void ClearMessage() override { Message->clear(); }
    void TransmissionWindowClosed() override { ResultTag = "frmSenden"; }
    void SetStatusText(const QString& text) override { Status->setText(text); }
    void MoveFocusOn(int elements) override {
        for (int i = 0; i < elements; ++i) {
            focusNextChild();
        }
    }
    rufblitz::EditMenu& EditMenu() override { return *Menu; }

    // The page the main window's send command would hand to the transmission window.
    PageRequest Page() const;

    QString Name;
    // The page names its number in the log (a number from the command line).
    bool NumberAsName = false;
    // The main window's marker: "frmSenden" once a transmission window has closed.
    QString ResultTag = "Hauptform";
    QLineEdit* Number;
    QLineEdit* Message;
    QLineEdit* Status;
    rufblitz::EditMenu* Menu;

  private:
    ProgramState& state_;
};

}  // namespace rufblitz::test
