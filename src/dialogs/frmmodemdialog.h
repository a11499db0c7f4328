// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace rufblitz {

struct ProgramState;

// The window frmModemdialog: the last call's modem dialogue (LETZTERRUF.TXT, see CallTrace) as
// it was when the window opened, read-only, in a fixed-width font so that the time stamps line
// up. Unlike the program's tool windows it has a title bar and can be sized: a user puts it
// beside the log, or copies the text into a question to someone who knows modems. Not modal; it
// deletes itself when closed.
class FrmModemdialog : public QDialog {
    Q_OBJECT
  public:
    explicit FrmModemdialog(ProgramState& state, QWidget* parent = nullptr);
    ~FrmModemdialog() override;

    // More than any trace the program writes (its replies are capped at 64 KiB); a larger file
    // is not ours and is not read.
    static constexpr qint64 MaxTraceBytes = qint64{1024} * 1024;

  private:
    void ShowTrace();

    ProgramState& state_;
    QPlainTextEdit* text_ = nullptr;      // txtModemdialog
    QPushButton* copyButton_ = nullptr;   // cmdKopieren
    QPushButton* closeButton_ = nullptr;  // cmdSchließen
};

}  // namespace rufblitz
