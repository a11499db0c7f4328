// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

namespace rufblitz {

inline const QString RecipientBookFileName = QStringLiteral("EMPFANG.RBX");
inline constexpr int RecipientRecordLength = 60;
inline constexpr int MaxRecipientSlots = 32767;
inline const QString FreeSlotMarker = QStringLiteral("@@@@@");

// One 60-byte slot: Name 30, Number 7, Message 15, RecordNumber 6, CR LF. The fields hold the
// texts as stored, padding included; callers trim where they show them.
struct RecipientRecord {
    QString Name;
    QString Number;
    QString Message;
    QString RecordNumber;

    bool operator==(const RecipientRecord&) const = default;
};

struct RecipientEntry {
    QString Name;  // without trailing blanks
    int Slot = 0;  // 1-based position in the file

    bool operator==(const RecipientEntry&) const = default;
};

QByteArray EncodeRecipientRecord(const RecipientRecord& record);
RecipientRecord DecodeRecipientRecord(const QByteArray& bytes);  // 60 bytes

// Every slot that is not free, in file order. Creates an empty file when there is none.
QList<RecipientEntry> ListRecipients(const QString& path);

// The record of `slot`; empty fields when the slot does not exist.
RecipientRecord ReadRecipient(const QString& path, int slot);

// Stores a new recipient in the first free slot, or behind the last whole slot. Returns the
// slot, or 0 when the book is full or the file could not be written.
int AddRecipient(const QString& path, const QString& name, const QString& number,
                 const QString& message);

// Overwrite name, number and message of `slot`, or free it. False when the file could not be
// written (it is then unchanged).
bool ChangeRecipient(const QString& path, int slot, const QString& name, const QString& number,
                     const QString& message);
bool DeleteRecipient(const QString& path, int slot);

}  // namespace rufblitz
