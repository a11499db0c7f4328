// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>

namespace modemsim {

// The simulator's one time base: every delay, timer and t_ms counts from its start.
class SimClock {
  public:
    int64_t NowMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
    }
    // CLOCK_MONOTONIC, shared by every process on the machine: a client can measure its latency
    // against it.
    static int64_t MonoUs() {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   Clock::now().time_since_epoch())
            .count();
    }

  private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point start_ = Clock::now();
};

}  // namespace modemsim
