// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace rufblitz {

class Clock;
struct LogRecord;

// What the log says of a call that was cut off before its end (the process was killed): its
// record is written with this result when the modem dialogue begins and replaced by the outcome
// when the call ends.
inline const QString InterruptedText = QStringLiteral("Ruf wurde unterbrochen!");

// Writes a call's record, `record` (its Message) with InterruptedText as the result, named
// `name`, into the log at `logPath`; its bytes, for FinishLogRecord to find it again, or nothing
// when the log could not be written.
QByteArray BeginLogRecord(const QString& logPath, const LogRecord& record, const QString& name,
                          const Clock& clock);

// Completes `record` (Message and Result are the caller's) with `name` and the clock's date and
// time and puts it in the log: over the record BeginLogRecord wrote (`begun`), or appended when
// there is none. With BeginLogRecord the only place that writes a call to the log.
bool FinishLogRecord(const QString& logPath, LogRecord& record, const QString& name,
                     const Clock& clock, const QByteArray& begun);

}  // namespace rufblitz
