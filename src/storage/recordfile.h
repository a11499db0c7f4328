#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// What the fixed-record files (recipient book, transmission log) share: blank-padded fields in
// Windows-1252 and reading the whole file before any change.
namespace rufblitz {

// `text` in exactly `width` bytes: cut when longer, padded with blanks when shorter.
QByteArray EncodeField(const QString& text, int width);
// The `width` bytes at `offset` of `record` (fewer where it ends sooner), padding included.
QString DecodeField(const QByteArray& record, int offset, int width);

// Largest files read as data. A full book is 32767 slots of 60 bytes (1 966 020 bytes); twice
// that, rounded up, leaves room for bytes a hand-made file carries behind its last slot.
inline constexpr qint64 MaxBookBytes = 4 * 1024 * 1024;
// A log normally holds 30 records of 95 bytes; one made by hand may hold more, and all of them
// are shown and kept. 1 MiB is over 11 000 records.
inline constexpr qint64 MaxLogBytes = 1024 * 1024;

// The whole file; empty when there is none (created empty when `create`). Nothing when an
// existing file cannot be read, so that no write replaces bytes we never saw: no permission, a
// dangling symbolic link, no regular file (a FIFO, a device) or more than `maxBytes` bytes.
std::optional<QByteArray> ReadRecordFile(const QString& path, qint64 maxBytes, bool create);

}  // namespace rufblitz
