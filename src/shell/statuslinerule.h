// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <qnamespace.h>
#include <QString>
#include <optional>

namespace rufblitz {

// What the main window's status line txtStatus shows. An element shows its status text (its
// tag) when it gets the focus; after a call the send button shows the call's outcome instead,
// until the focus leaves it (the Windows program marked that with the tag "frmSenden" of its
// hidden label lblErgebnis).
class StatusLineRule {
  public:
    enum class Element { RecipientList, MessageBox, SendButton, Other };

    // A call from the main window has ended; its outcome waits for the send button.
    void CallEnded() { outcomePending_ = true; }
    // No outcome waits any more: the window loads, or a group's summary took the line.
    void ForgetOutcome() { outcomePending_ = false; }
    bool OutcomePending() const { return outcomePending_; }

    // What the line shows when `element` gets the focus for `reason`; nothing when it keeps
    // what it shows.
    std::optional<QString> FocusIn(Element element, Qt::FocusReason reason, const QString& tag,
                                   const QString& outcome) const;
    void FocusOut(Element element, Qt::FocusReason reason);

    // What the line shows after one call, with the focus back on `element` (Other when it is
    // not back in the window): the list and the message box their tags, as when they get the
    // focus; anything else the outcome, so that the line never keeps what an earlier call left
    // there (a group's summary, an older outcome).
    static QString AfterCall(Element element, const QString& tag, const QString& outcome);

  private:
    bool outcomePending_ = false;
};

}  // namespace rufblitz
