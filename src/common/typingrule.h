// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <functional>

class QLineEdit;

namespace rufblitz {

// What a text box takes from the keyboard, and from everything else that inserts text as the
// user types it: an input method's result (dead keys, the compose key, the input method of
// another script) and a drop of dragged text. Pasting is not typing and is not filtered.
struct TypingRule {
    // Whether the text a key, an input method or a drop would insert may go in.
    std::function<bool(const QString& text)> passes;
    // Keys that do their own work and pass unseen (Tab moves on, Delete deletes, Enter may
    // choose the default button).
    QList<int> freeKeys;
    // Ctrl+X, Ctrl+C and Ctrl+V belong to the Edit menu (or to the box while the menu's items
    // are off), not to the rule.
    bool editShortcutsPass = false;
    // Tells the user why a text was refused.
    std::function<void()> tell;
};

// Applies `rule` to `box`: refused text leaves the box as it was, and the user is told.
void ApplyTypingRule(QLineEdit* box, TypingRule rule);

}  // namespace rufblitz
