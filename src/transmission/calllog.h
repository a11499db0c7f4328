#pragma once

#include <QString>

namespace rufblitz {

struct ProgramState;

// Completes state.CurrentLogRecord (Message and Result are the caller's) and appends it to the
// log. The name is state.CallNumber while state.LogNumberAsName is set, otherwise
// `recipientName`. Every call counts as one attempt in state.CallsAttempted, whether the file
// could be written or not. The only place that writes a call to the log.
bool AppendCurrentLogRecord(ProgramState& state, const QString& recipientName);

}  // namespace rufblitz
