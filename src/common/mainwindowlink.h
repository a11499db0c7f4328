// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

namespace rufblitz {

class EditMenu;

// What the dialogs read from and write to the main window.
class MainWindowLink {
  public:
    virtual ~MainWindowLink() = default;

    virtual QWidget* Window() = 0;
    // The chosen recipient's name (cboName), empty when none is chosen.
    virtual QString RecipientName() const = 0;
    // Empties the message box (txtNachricht).
    virtual void ClearMessage() = 0;
    // A transmission window has closed: the send button shows its outcome when it next gets
    // the focus.
    virtual void TransmissionWindowClosed() = 0;
    // Moves the focus `elements` on in the tab order, as that many presses of Tab would.
    virtual void MoveFocusOn(int elements) = 0;
    // The status line txtStatus.
    virtual void SetStatusText(const QString& text) = 0;
    // The Edit menu, also used as a popup by the recipient book and the log viewer.
    virtual rufblitz::EditMenu& EditMenu() = 0;
};

}  // namespace rufblitz
