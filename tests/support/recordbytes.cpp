// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/recordbytes.h"

namespace rufblitz::test {

QByteArray FixedField(const QByteArray& bytes, int width) {
    // The last argument allows cutting: at width 7, "12345678" becomes "1234567".
    return bytes.leftJustified(width, ' ', true);
}

QByteArray LogRecordBytes(const QByteArray& name, const QByteArray& date, const QByteArray& time,
                          const QByteArray& result, const QByteArray& message) {
    // 20 + 10 + 8 + 40 + 15 + 2 bytes: 95 for each record.
    return FixedField(name, 20) + FixedField(date, 10) + FixedField(time, 8) +
           FixedField(result, 40) + FixedField(message, 15) + "\r\n";
}

QByteArray RecipientSlotBytes(const QByteArray& name, const QByteArray& number,
                              const QByteArray& message, const QByteArray& recordNumber) {
    // 30 + 7 + 15 + 6 + 2 bytes: 60 for each slot.
    return FixedField(name, 30) + FixedField(number, 7) + FixedField(message, 15) +
           FixedField(recordNumber, 6) + "\r\n";
}

}  // namespace rufblitz::test
