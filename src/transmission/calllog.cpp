#include "transmission/calllog.h"

#include "common/mainwindowlink.h"
#include "common/programstate.h"
#include "storage/log.h"

namespace rufblitz {

bool AppendCurrentLogRecord(ProgramState& state) {
    QString name;
    if (IsSet(state.LogNumberAsName)) {
        name = state.CallNumber;
    } else if (state.Main != nullptr) {
        name = state.Main->RecipientName();
    }
    ++state.CallsAttempted;
    return AppendLogRecord(state.LogPath(), state.CurrentLogRecord, name, state.clock->Now());
}

}  // namespace rufblitz
