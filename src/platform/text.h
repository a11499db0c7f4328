// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

namespace rufblitz {

// Only the blank (' ') counts here: the program's files pad their fields with blanks, and any
// other character, tabs included, is the user's.
QString TrimBlanks(QStringView text);
QString TrimTrailingBlanks(QStringView text);

// Blanks and tabs at either end, as profile files and group names ignore them.
// The view form points into `text`; the string form keeps a string argument's result safe.
QStringView TrimBlanksAndTabs(QStringView text);
QString TrimBlanksAndTabs(const QString& text);

// True when `text` holds a character below 32 or the character 127: none of them may become part
// of a modem command, a profile line or a group name.
bool HasControlCharacter(QStringView text);

}  // namespace rufblitz
