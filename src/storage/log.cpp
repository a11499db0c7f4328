// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/log.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

#include "platform/atomicfile.h"
#include "platform/paths.h"
#include "storage/recordfile.h"

namespace rufblitz {

namespace {

constexpr int NameWidth = 20;
constexpr int DateWidth = 10;
constexpr int TimeWidth = 8;
constexpr int ResultWidth = 40;
constexpr int MessageWidth = 15;

// Through a temporary file renamed over the log: a crash leaves the old or the new log, never
// none (deleting first and then writing would lose it all).
bool WriteLogFile(const QString& path, const QByteArray& bytes) {
    return SaveFileAtomically(path, bytes);
}

}  // namespace

QString LogFilePath(const QString& programDirectory) {
    return FindFileIgnoringCase(programDirectory, LogFileName);
}

QByteArray EncodeLogRecord(const LogRecord& record) {
    return EncodeRecord({{record.Name, NameWidth},
                         {record.Date, DateWidth},
                         {record.Time, TimeWidth},
                         {record.Result, ResultWidth},
                         {record.Message, MessageWidth}});
}

LogRecord DecodeLogRecord(const QByteArray& bytes) {
    const QStringList f =
        DecodeRecord(bytes, {NameWidth, DateWidth, TimeWidth, ResultWidth, MessageWidth});
    return LogRecord{f[0], f[1], f[2], f[3], f[4]};
}

namespace {

void CompleteRecord(LogRecord& record, const QString& name, const QDateTime& now) {
    record.Name = name;
    record.Date = now.toString(QStringLiteral("dd.MM.yyyy"));
    record.Time = now.toString(QStringLiteral("hh:mm:ss"));
}

QByteArray Appended(const QByteArray& old, const QByteArray& encoded) {
    const qsizetype count = old.size() / LogRecordLength;
    const qsizetype wholeEnd = count * LogRecordLength;
    QByteArray bytes;
    if (count >= LogCapacity) {
        // The oldest record goes, the rest move up by one and the new one takes the last
        // place; bytes behind the last whole record stay where they were.
        bytes.reserve(old.size());
        bytes += QByteArrayView(old).sliced(LogRecordLength, wholeEnd - LogRecordLength);
        bytes += encoded;
        bytes += QByteArrayView(old).sliced(wholeEnd);
    } else {
        // Behind the last whole record, over a partial one.
        bytes = old.left(wholeEnd) + encoded;
    }
    return bytes;
}

}  // namespace

bool AppendLogRecord(const QString& path, LogRecord& record, const QString& name,
                     const QDateTime& now) {
    CompleteRecord(record, name, now);
    const std::optional<QByteArray> old = ReadRecordFile(path, MaxLogBytes, false);
    if (!old) {
        return false;
    }
    return WriteLogFile(path, Appended(*old, EncodeLogRecord(record)));
}

bool ReplaceLogRecord(const QString& path, const QByteArray& earlier, LogRecord& record,
                      const QString& name, const QDateTime& now) {
    CompleteRecord(record, name, now);
    const std::optional<QByteArray> old = ReadRecordFile(path, MaxLogBytes, false);
    if (!old) {
        return false;
    }
    const QByteArray encoded = EncodeLogRecord(record);
    // The last one: another call may have left an equal record before this one's, and calls
    // that run side by side each replace their own from the end.
    for (qsizetype i = old->size() / LogRecordLength - 1; i >= 0; --i) {
        if (QByteArrayView(*old).sliced(i * LogRecordLength, LogRecordLength) == earlier) {
            QByteArray bytes = *old;
            bytes.replace(i * LogRecordLength, LogRecordLength, encoded);
            return WriteLogFile(path, bytes);
        }
    }
    return WriteLogFile(path, Appended(*old, encoded));
}

QList<LogRecord> ReadLog(const QString& path) {
    const std::optional<QByteArray> bytes = ReadRecordFile(path, MaxLogBytes, true);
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
