// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>

#include "common/fixedpauses.h"
#include "common/helpengine.h"
#include "platform/clock.h"
#include "platform/serialport.h"

namespace rufblitz {

// How the program reaches outside: its clock, its serial ports, the help viewer, and the fixed
// pauses of a call. The defaults are the real ones; tests replace them.
struct Adapters {
    Adapters();
    ~Adapters();
    Adapters(const Adapters&) = delete;
    Adapters& operator=(const Adapters&) = delete;

    std::unique_ptr<rufblitz::Clock> Clock;
    std::function<std::unique_ptr<SerialPort>()> NewSerialPort;
    // A port from NewSerialPort, or the real one when a test has taken the factory away.
    std::unique_ptr<SerialPort> MakeSerialPort() const;
    HelpEngine* Help = nullptr;
    FixedPauses Pauses;
};

}  // namespace rufblitz
