#include "storage/log.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

#include "platform/atomicfile.h"
#include "platform/cp1252.h"

namespace rufblitz {

namespace {

constexpr int NameWidth = 20;
constexpr int DateWidth = 10;
constexpr int TimeWidth = 8;
constexpr int ResultWidth = 40;
constexpr int MessageWidth = 15;
constexpr int DateOffset = NameWidth;
constexpr int TimeOffset = DateOffset + DateWidth;
constexpr int ResultOffset = TimeOffset + TimeWidth;
constexpr int MessageOffset = ResultOffset + ResultWidth;

QByteArray Field(const QString& text, int width) {
    QByteArray bytes = EncodeCp1252(text).left(width);
    bytes.append(width - bytes.size(), ' ');
    return bytes;
}

// The whole file; empty when there is none (created empty when `create`). Nothing when an
// existing file cannot be read, so that no write replaces records we never saw.
std::optional<QByteArray> ReadLogFile(const QString& path, bool create) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            return std::nullopt;
        }
        return bytes;
    }
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink()) {
        return std::nullopt;
    }
    if (create) {
        QFile fresh(path);
        fresh.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    }
    return QByteArray();
}

// Through a temporary file renamed over the log: a crash leaves the old or the new log, never
// none (deleting first and then writing would lose it all).
bool WriteLogFile(const QString& path, const QByteArray& bytes) {
    return SaveFileAtomically(path, bytes);
}

}  // namespace

QByteArray EncodeLogRecord(const LogRecord& record) {
    QByteArray bytes;
    bytes.reserve(LogRecordLength);
    bytes += Field(record.Name, NameWidth);
    bytes += Field(record.Date, DateWidth);
    bytes += Field(record.Time, TimeWidth);
    bytes += Field(record.Result, ResultWidth);
    bytes += Field(record.Message, MessageWidth);
    bytes += "\r\n";
    return bytes;
}

LogRecord DecodeLogRecord(const QByteArray& bytes) {
    return LogRecord{
        DecodeCp1252(bytes.mid(0, NameWidth)),
        DecodeCp1252(bytes.mid(DateOffset, DateWidth)),
        DecodeCp1252(bytes.mid(TimeOffset, TimeWidth)),
        DecodeCp1252(bytes.mid(ResultOffset, ResultWidth)),
        DecodeCp1252(bytes.mid(MessageOffset, MessageWidth)),
    };
}

bool AppendLogRecord(const QString& path, LogRecord& record, const QString& name,
                     const QDateTime& now) {
    record.Name = name;
    record.Date = now.toString(QStringLiteral("dd.MM.yyyy"));
    record.Time = now.toString(QStringLiteral("hh:mm:ss"));

    const std::optional<QByteArray> old = ReadLogFile(path, false);
    if (!old) {
        return false;
    }
    const QByteArray encoded = EncodeLogRecord(record);
    const qsizetype count = old->size() / LogRecordLength;
    const qsizetype wholeEnd = count * LogRecordLength;
    QByteArray bytes;
    if (count >= LogCapacity) {
        // The oldest record goes, the rest move up by one and the new one takes the last
        // place; bytes behind the last whole record stay where they were.
        bytes.reserve(old->size());
        bytes += QByteArrayView(*old).sliced(LogRecordLength, wholeEnd - LogRecordLength);
        bytes += encoded;
        bytes += QByteArrayView(*old).sliced(wholeEnd);
    } else {
        // Behind the last whole record, over a partial one.
        bytes = old->left(wholeEnd) + encoded;
    }
    return WriteLogFile(path, bytes);
}

QList<LogRecord> ReadLog(const QString& path) {
    const std::optional<QByteArray> bytes = ReadLogFile(path, true);
    QList<LogRecord> records;
    if (!bytes) {
        return records;
    }
    const qsizetype count = bytes->size() / LogRecordLength;
    records.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        records.append(DecodeLogRecord(bytes->mid(i * LogRecordLength, LogRecordLength)));
    }
    return records;
}

bool RewriteLog(const QString& path, const QList<LogRecord>& records) {
    QByteArray bytes;
    bytes.reserve(records.size() * LogRecordLength);
    for (const LogRecord& record : records) {
        bytes += EncodeLogRecord(record);
    }
    return WriteLogFile(path, bytes);
}

bool DeleteLog(const QString& path) {
    QFile file(path);
    if (file.remove()) {
        return true;
    }
    // Nothing to delete is no failure; a directory or a locked-down folder is.
    const QFileInfo info(path);
    return !info.exists() && !info.isSymLink();
}

}  // namespace rufblitz
