// SPDX-License-Identifier: GPL-3.0-or-later
#include "timers.h"

#include <algorithm>

namespace modemsim {

void Timers::After(int64_t ms, std::function<void()> action) {
    timers_.emplace(std::make_pair(clock_.NowMs() + ms, seq_++), std::move(action));
}

void Timers::RunDue(const std::function<bool()>& stop) {
    // An action may set new timers or clear them all, so look at the front afresh each time.
    while (!timers_.empty() && !stop()) {
        auto it = timers_.begin();
        if (it->first.first > clock_.NowMs()) {
            break;
        }
        std::function<void()> action = std::move(it->second);
        timers_.erase(it);
        action();
    }
}

int64_t Timers::MsUntilNext() const {
    if (timers_.empty()) {
        return -1;
    }
    return std::max<int64_t>(0, timers_.begin()->first.first - clock_.NowMs());
}

}  // namespace modemsim
