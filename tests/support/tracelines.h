// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QStringList>

namespace rufblitz::test {

// LETZTERRUF.TXT read back: its text, checked to be UTF-8 with LF line ends, as the lines after
// the two header lines without their time stamps (a line without a stamp is kept whole and
// marked "unstamped: "), the empty one after the last LF included. `header` gets the two header
// lines as they are.
QStringList TraceBody(const QByteArray& trace, QStringList* header = nullptr);

}  // namespace rufblitz::test
