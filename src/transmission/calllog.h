#pragma once

#include <QByteArray>
#include <QString>

namespace rufblitz {

struct ProgramState;

// What the log says of a call that was cut off before its end (the process was killed): its
// record is written with this result when the modem dialogue begins and replaced by the outcome
// when the call ends.
inline const QString InterruptedText = QStringLiteral("Ruf wurde unterbrochen!");

// Writes the running call's record with InterruptedText as its result (Message is the caller's)
// and hands back its bytes in `written`, for FinishLogRecord to find it again; false (and
// nothing in `written`) when the log could not be written.
bool BeginLogRecord(ProgramState& state, const QString& recipientName, QByteArray* written);

// Completes state.CurrentLogRecord (Message and Result are the caller's) and puts it in the
// log: over the record BeginLogRecord wrote (`begun`), or appended when there is none. The name
// is state.CallNumber while state.LogNumberAsName is set, otherwise `recipientName`. Every call
// counts as one attempt in state.CallsAttempted, whether the file could be written or not. With
// BeginLogRecord the only place that writes a call to the log.
bool FinishLogRecord(ProgramState& state, const QString& recipientName, const QByteArray& begun);

}  // namespace rufblitz
