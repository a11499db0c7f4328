#include "transmission/calllog.h"

#include "common/programstate.h"
#include "storage/log.h"

namespace rufblitz {

namespace {

const QString& LogName(const ProgramState& state, const QString& recipientName) {
    return state.LogNumberAsName ? state.CallNumber : recipientName;
}

}  // namespace

bool BeginLogRecord(ProgramState& state, const QString& recipientName, QByteArray* written) {
    LogRecord record = state.CurrentLogRecord;
    record.Result = InterruptedText;
    written->clear();
    if (!AppendLogRecord(state.LogPath(), record, LogName(state, recipientName),
                         state.clock->Now())) {
        return false;
    }
    *written = EncodeLogRecord(record);
    return true;
}

bool FinishLogRecord(ProgramState& state, const QString& recipientName, const QByteArray& begun) {
    ++state.CallsAttempted;
    const QString& name = LogName(state, recipientName);
    if (begun.isEmpty()) {
        return AppendLogRecord(state.LogPath(), state.CurrentLogRecord, name, state.clock->Now());
    }
    return ReplaceLogRecord(state.LogPath(), begun, state.CurrentLogRecord, name,
                            state.clock->Now());
}

}  // namespace rufblitz
