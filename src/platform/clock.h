// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <functional>
#include <memory>

namespace rufblitz {

// A wake-up on the monotonic clock: a wait that sleeps in the event loop until its time arms
// one, and its action runs from the event loop when the time has come. It fires once per Start
// and never after Stop or its end.
class WakeUp {
  public:
    virtual ~WakeUp() = default;
    // Arms it to fire `delayMs` from now (at once for 0 or less); an armed one is armed anew.
    virtual void Start(qint64 delayMs) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
};

// The two clocks of the program. The wall clock gives the local date and time that the log
// records; pauses and time limits measure elapsed time on the monotonic clock, which a
// daylight-saving change or a step of the wall clock never moves, and wake up by it.
class Clock {
  public:
    virtual ~Clock() = default;
    // Local date and time, with milliseconds.
    virtual QDateTime LocalTime() const = 0;
    // Milliseconds on a clock that only moves forward, at the pace of real time.
    virtual qint64 MonotonicMs() const = 0;
    // A wake-up that runs `action` when it is due.
    virtual std::unique_ptr<WakeUp> NewWakeUp(std::function<void()> action) = 0;

    // Local date and time, truncated to whole seconds (the log's date and time).
    QDateTime Now() const;
};

class SystemClock final : public Clock {
  public:
    QDateTime LocalTime() const override;
    qint64 MonotonicMs() const override;
    // On a precise QTimer: a wait's end is not moved to suit other timers.
    std::unique_ptr<WakeUp> NewWakeUp(std::function<void()> action) override;
};

}  // namespace rufblitz
