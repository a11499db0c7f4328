// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

namespace rufblitz {

// How one exchange with the modem, or a whole call, ended. 0-8 are the Hayes numeric result
// codes of the replies; the rest are the program's own.
enum class CallOutcome : qint16 {
    Ok = 0,  // one command answered "OK"; a call goes on
    NoCarrier = 3,
    Error = 4,
    NoDialtone = 6,
    Busy = 7,
    NoAnswer = 8,
    Cancelled = 30000,
    NoResponse = 31000,
    Accepted = 32000,  // every step of the call answered "OK": the page went out
};

// The German text the program shows and logs for an outcome; empty for Ok and for codes not
// in the table. The one place these texts live.
QString OutcomeTextFor(CallOutcome outcome);

}  // namespace rufblitz
