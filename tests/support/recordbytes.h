// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

namespace rufblitz::test {

// Fixed records built by hand, so that the tests do not trust the program's encoder. The texts
// are bytes on disk (Windows-1252; Latin-1 gives the same bytes for the letters tests use).

// `bytes` cut or padded with blanks to `width`.
QByteArray FixedField(const QByteArray& bytes, int width);

// One LOG.DAT record: Name 20, Date 10, Time 8, Result 40, Message 15, CR LF.
QByteArray LogRecordBytes(const QByteArray& name, const QByteArray& date, const QByteArray& time,
                          const QByteArray& result, const QByteArray& message);

// One EMPFANG.RBX slot: Name 30, Number 7, Message 15, RecordNumber 6, CR LF.
QByteArray RecipientSlotBytes(const QByteArray& name, const QByteArray& number,
                              const QByteArray& message, const QByteArray& recordNumber);

}  // namespace rufblitz::test
