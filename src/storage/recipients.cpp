// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/recipients.h"

#include <optional>

#include "platform/atomicfile.h"
#include "platform/cp1252.h"
#include "platform/text.h"
#include "storage/recordfile.h"

namespace rufblitz {

namespace {

constexpr int NameWidth = 30;
constexpr int NumberWidth = 7;
constexpr int MessageWidth = 15;
constexpr int RecordNumberWidth = 6;

bool IsFree(const QString& name) {
    return name.contains(FreeSlotMarker);
}

// Through a temporary file renamed over the book: a crash leaves the old or the new book.
bool WriteBook(const QString& path, const QByteArray& bytes) {
    return SaveFileAtomically(path, bytes);
}

// Slots beyond the 16-bit range are not part of the book; their bytes are kept as they are.
int SlotCount(const QByteArray& bytes) {
    return static_cast<int>(
        qMin<qsizetype>(bytes.size() / RecipientRecordLength, MaxRecipientSlots));
}

QString NameAt(const QByteArray& bytes, int slot) {
    const qsizetype offset = qsizetype(slot - 1) * RecipientRecordLength;
    return DecodeCp1252(QByteArrayView(bytes).sliced(offset, NameWidth));
}

// The record as it is written at `slot`; the bytes after it stay, so a partial tail is
// overwritten only as far as the record reaches.
QByteArray WithRecord(QByteArray bytes, int slot, const RecipientRecord& record) {
    const qsizetype offset = qsizetype(slot - 1) * RecipientRecordLength;
    const QByteArray encoded = EncodeRecipientRecord(record);
    const qsizetype keep = qMin(bytes.size(), offset + encoded.size());
    bytes.replace(offset, keep - offset, encoded);
    return bytes;
}

}  // namespace

QByteArray EncodeRecipientRecord(const RecipientRecord& record) {
    return EncodeRecord({{record.Name, NameWidth},
                         {record.Number, NumberWidth},
                         {record.Message, MessageWidth},
                         {record.RecordNumber, RecordNumberWidth}});
}

RecipientRecord DecodeRecipientRecord(const QByteArray& bytes) {
    const QStringList f =
        DecodeRecord(bytes, {NameWidth, NumberWidth, MessageWidth, RecordNumberWidth});
    return RecipientRecord{f[0], f[1], f[2], f[3]};
}

QList<RecipientEntry> ListRecipients(const QString& path) {
    const std::optional<QByteArray> bytes = ReadRecordFile(path, MaxBookBytes, true);
    QList<RecipientEntry> entries;
    if (!bytes) {
        return entries;
    }
    const int count = SlotCount(*bytes);
    for (int slot = 1; slot <= count; ++slot) {
        const QString name = NameAt(*bytes, slot);
        if (!IsFree(name)) {
            entries.append({TrimTrailingBlanks(name), slot});
        }
    }
    return entries;
}

RecipientRecord ReadRecipient(const QString& path, int slot) {
    const std::optional<QByteArray> bytes = ReadRecordFile(path, MaxBookBytes, true);
    if (!bytes || slot < 1 || slot > SlotCount(*bytes)) {
        return {};
    }
    return DecodeRecipientRecord(
        bytes->mid(qsizetype(slot - 1) * RecipientRecordLength, RecipientRecordLength));
}

int AddRecipient(const QString& path, const QString& name, const QString& number,
                 const QString& message) {
    const std::optional<QByteArray> bytes = ReadRecordFile(path, MaxBookBytes, false);
    if (!bytes) {
        return 0;
    }
    const int count = SlotCount(*bytes);
    int slot = 1;
    while (slot <= count && !IsFree(NameAt(*bytes, slot))) {
        ++slot;
    }
    if (slot > MaxRecipientSlots) {
        return 0;
    }
    const RecipientRecord record{name, number, message, QString::number(slot)};
    return WriteBook(path, WithRecord(*bytes, slot, record)) ? slot : 0;
}

// Change and delete write the slot's position as its number. For files we wrote that is the
// stored number unchanged; a hand-made file whose numbers disagree is mended to its positions,
// since every caller addresses slots by position.
bool ChangeRecipient(const QString& path, int slot, const QString& name, const QString& number,
                     const QString& message) {
    const std::optional<QByteArray> bytes = ReadRecordFile(path, MaxBookBytes, false);
    if (!bytes || slot < 1 || slot > SlotCount(*bytes)) {
        return false;
    }
    const RecipientRecord record{name, number, message, QString::number(slot)};
    return WriteBook(path, WithRecord(*bytes, slot, record));
}

bool DeleteRecipient(const QString& path, int slot) {
    const std::optional<QByteArray> bytes = ReadRecordFile(path, MaxBookBytes, false);
    if (!bytes || slot < 1 || slot > SlotCount(*bytes)) {
        return false;
    }
    // A free slot keeps what else it held: only the name becomes the marker.
    RecipientRecord record = DecodeRecipientRecord(
        bytes->mid(qsizetype(slot - 1) * RecipientRecordLength, RecipientRecordLength));
    record.Name = FreeSlotMarker;
    record.RecordNumber = QString::number(slot);
    return WriteBook(path, WithRecord(*bytes, slot, record));
}

}  // namespace rufblitz
