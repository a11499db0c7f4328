// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace rufblitz {

// The fixed pauses of the call sequences in seconds, named for what they wait for. The program
// always uses these values; tests that need hundreds of calls in one run may shorten them.
struct FixedPauses {
    double AfterReset = 1.0;  // the modem settles after ATZ
    // The network's line after the dial, before the configured prompt wait: tone dialling only.
    double AfterToneDialling = 7.0;
    double AfterLogIn = 2.0;   // after the touch-tone log-in, and after the message
    double AfterSecret = 2.0;  // after the password, and after the postal code
};

}  // namespace rufblitz
