#pragma once

#include <QString>
#include <QtGlobal>

namespace rufblitz {

class SerialPort;
struct ProgramState;

// Result of one command exchange with the modem. 0-8 are the Hayes numeric result codes.
enum class CallOutcome : qint16 {
    Ok = 0,
    NoCarrier = 3,
    Error = 4,
    NoDialtone = 6,
    Busy = 7,
    NoAnswer = 8,
    Cancelled = 30000,
    NoResponse = 31000,
};

// The German text of an outcome; empty for Ok and for codes not in the table.
QString OutcomeTextFor(CallOutcome outcome);

// Puts the outcome's text into state.OutcomeText; leaves it unchanged for Ok and unknown codes.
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
