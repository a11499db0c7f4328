// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/statuslinerule.h"

namespace rufblitz {

std::optional<QString> StatusLineRule::FocusIn(Element element, Qt::FocusReason reason,
                                               const QString& tag, const QString& outcome) const {
    if (reason == Qt::PopupFocusReason) {
        return std::nullopt;  // a menu closed: nothing moved
    }
    if (reason == Qt::ActiveWindowFocusReason) {
        // Back from another window: the line keeps what it shows (a dialog may have put its
        // outcome there), except that a finished call shows its outcome.
        if (element == Element::SendButton && outcomePending_) {
            return outcome;
        }
        return std::nullopt;
    }
    if (element == Element::SendButton && outcomePending_) {
        return outcome;
    }
    return tag;
}

void StatusLineRule::FocusOut(Element element, Qt::FocusReason reason) {
    if (element == Element::SendButton && reason != Qt::PopupFocusReason &&
        reason != Qt::ActiveWindowFocusReason) {
        outcomePending_ = false;
    }
}

QString StatusLineRule::AfterCall(Element element, const QString& tag, const QString& outcome) {
    return element == Element::RecipientList || element == Element::MessageBox ? tag : outcome;
}

}  // namespace rufblitz
