// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace rufblitz {

// The files are byte-compatible with the Windows program, so every text on disk is Windows-1252.
// Decoding is total: each of the 256 bytes maps to exactly one character and encodes back to
// the same byte (the five unassigned bytes of 0x80-0x9F map to U+0081, U+008D, ... as Windows
// does). Characters outside the code page encode as '?'.
QString DecodeCp1252(QByteArrayView bytes);
QByteArray EncodeCp1252(QStringView text);

}  // namespace rufblitz
