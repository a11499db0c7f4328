/*
 * Chooses the name for the current call's record, counts the attempt before writing and takes the
 * time from the state's clock.
 */
#include "transmission/calllog.h"

#include "common/programstate.h"
#include "storage/log.h"

namespace rufblitz {

bool AppendCurrentLogRecord(ProgramState& state, const QString& recipientName) {
    const QString& name = state.LogNumberAsName ? state.CallNumber : recipientName;
    ++state.CallsAttempted;
    return AppendLogRecord(state.LogPath(), state.CurrentLogRecord, name, state.clock->Now());
}

}  // namespace rufblitz
