// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace rufblitz {

inline const QString LogFileName = QStringLiteral("LOG.DAT");
inline constexpr int LogRecordLength = 95;
inline constexpr int LogCapacity = 30;

// The log in `programDirectory`, found whatever the case of its name; a new one gets this name.
QString LogFilePath(const QString& programDirectory);

// One 95-byte record: Name 20, Date 10, Time 8, Result 40, Message 15, CR LF. Fields hold the
// texts as given or as stored (padding included); encoding pads and cuts them to width.
struct LogRecord {
    QString Name;
    QString Date;
    QString Time;
    QString Result;
    QString Message;

    bool operator==(const LogRecord&) const = default;
};

QByteArray EncodeLogRecord(const LogRecord& record);
LogRecord DecodeLogRecord(const QByteArray& bytes);  // 95 bytes

// Completes `record` (Name = `name`, Date "dd.MM.yyyy" and Time "hh:mm:ss" from `now`) and
// appends it, keeping at most LogCapacity records: from a full log the oldest record is dropped.
// The file is replaced atomically. False when it could not be written.
bool AppendLogRecord(const QString& path, LogRecord& record, const QString& name,
                     const QDateTime& now);

// Completes `record` as AppendLogRecord does and writes it over the last whole record whose
// bytes equal `earlier` (a record this program wrote before, now out of date), so that it keeps
// that record's place; when the log holds no such record any more (the user deleted it), it is
// appended as AppendLogRecord appends. The file is replaced atomically. False when it could not
// be written.
bool ReplaceLogRecord(const QString& path, const QByteArray& earlier, LogRecord& record,
                      const QString& name, const QDateTime& now);

// All whole records in file order. Creates an empty file when there is none.
QList<LogRecord> ReadLog(const QString& path);

// Replaces the log by `records` (atomically: a temporary file renamed over the log).
bool RewriteLog(const QString& path, const QList<LogRecord>& records);

// Deletes the log file.
bool DeleteLog(const QString& path);

}  // namespace rufblitz
