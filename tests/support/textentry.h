// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

namespace rufblitz::test {

// Text that reaches a widget without a key press, as the user's desktop delivers it: the commit
// of an input method (dead keys, compose key), and a drop of dragged text.
void CommitComposedText(QWidget* widget, const QString& text);
void DropText(QWidget* widget, const QString& text);

}  // namespace rufblitz::test
