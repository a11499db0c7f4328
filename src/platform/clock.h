#pragma once

#include <QDateTime>

namespace rufblitz {

// The two clocks of the program. The wall clock gives the local date and time that the log
// records; pauses and time limits measure elapsed time on the monotonic clock, which a
// daylight-saving change or a step of the wall clock never moves.
class Clock {
  public:
    virtual ~Clock() = default;
    // Local date and time, with milliseconds.
    virtual QDateTime LocalTime() const = 0;
    // Milliseconds on a clock that only moves forward, at the pace of real time.
    virtual qint64 MonotonicMs() const = 0;

    // Local date and time, truncated to whole seconds (the log's date and time).
    QDateTime Now() const;
};

class SystemClock final : public Clock {
  public:
    QDateTime LocalTime() const override;
    qint64 MonotonicMs() const override;
};

}  // namespace rufblitz
