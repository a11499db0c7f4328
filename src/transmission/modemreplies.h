#pragma once

#include <QString>

#include "common/calloutcome.h"

namespace rufblitz {

class SerialPort;
struct ProgramState;

// Makes `outcome` the last call's outcome (state.OutcomeText() is its text); leaves it as it was
// for Ok and for codes without a text.
void SetOutcomeText(ProgramState& state, CallOutcome outcome);

// Writes `command` and collects the modem's replies in state.ResponseBuffer until the buffer
// holds `expected` (Ok), one of the failure replies, `limitSeconds` have passed (NoResponse) or
// state.CancelRequested is set (the port is closed; Cancelled). Between passes it yields to the
// window system through state.pump, sleeping until something happens.
CallOutcome WaitForResponse(ProgramState& state, SerialPort& port, const QString& command,
                            const QString& expected, int limitSeconds);

// ResponseBuffer keeps at most this many characters; older ones are dropped only after a pass
// found nothing in them, so the outcome is the same as with the whole text.
inline constexpr int ResponseBufferLimit = 64 * 1024;

}  // namespace rufblitz
