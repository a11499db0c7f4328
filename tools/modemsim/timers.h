// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "clock.h"

namespace modemsim {

// Everything that happens later (a dial answered, a tone heard, a delayed reply) is a timer run
// from the one event loop, so the simulator needs no threads and stays deterministic.
class Timers {
  public:
    explicit Timers(const SimClock& clock) : clock_(clock) {}

    void After(int64_t ms, std::function<void()> action);
    // Runs the due timers in order; stops early once `stop` says so (the simulator is leaving).
    void RunDue(const std::function<bool()>& stop);
    // Milliseconds until the next timer is due (0 when overdue), -1 when there is none.
    int64_t MsUntilNext() const;
    // The port was closed: what the modem was about to do is forgotten.
    void Clear() { timers_.clear(); }

  private:
    const SimClock& clock_;
    // (due, sequence) keeps timers with the same due time in the order they were set.
    std::map<std::pair<int64_t, uint64_t>, std::function<void()>> timers_;
    uint64_t seq_ = 0;
};

}  // namespace modemsim
