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

// The whole file; empty when there is none (created empty when `create`). Nothing when an
// existing file cannot be read, so that no write replaces bytes we never saw.
std::optional<QByteArray> ReadRecordFile(const QString& path, bool create);

}  // namespace rufblitz
