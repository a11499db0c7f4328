// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>

// What the fixed-record files (recipient book, transmission log) share: blank-padded fields in
// Windows-1252 and reading the whole file before any change.
namespace rufblitz {

// One field of a record: its text and its width in bytes.
struct RecordField {
    const QString& text;
    int width;
};

// A record: each text in exactly its field's width (cut when longer, padded with blanks when
// shorter), the fields one after the other, then CR LF.
QByteArray EncodeRecord(std::initializer_list<RecordField> fields);
// The fields of `record`, one after the other, by their widths, padding included (fewer bytes
// where the record ends sooner).
QStringList DecodeRecord(const QByteArray& record, std::initializer_list<int> widths);

// Largest files read as data. A full book is 32767 slots of 60 bytes (1 966 020 bytes); twice
// that, rounded up, leaves room for bytes a hand-made file carries behind its last slot.
inline constexpr qint64 MaxBookBytes = qint64{4} * 1024 * 1024;
// A log normally holds 30 records of 95 bytes; one made by hand may hold more, and all of them
// are shown and kept. 1 MiB is over 11 000 records.
inline constexpr qint64 MaxLogBytes = qint64{1024} * 1024;

// The whole file; empty when there is none (created empty when `create`). Nothing when an
// existing file cannot be read, so that no write replaces bytes we never saw: no permission, a
// dangling symbolic link, no regular file (a FIFO, a device) or more than `maxBytes` bytes.
std::optional<QByteArray> ReadRecordFile(const QString& path, qint64 maxBytes, bool create);

}  // namespace rufblitz
