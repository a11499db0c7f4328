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

// Simulated time for tests: it moves only when told to.
class SimulatedClock final : public Clock {
  public:
    explicit SimulatedClock(const QDateTime& start = QDateTime(QDate(2026, 12, 22), QTime(10, 0)));
    QDateTime LocalTime() const override { return now_; }
    qint64 MonotonicMs() const override { return elapsedMs_; }

    // Time passes: both clocks move on.
    void Advance(qint64 milliseconds);
    // The wall clock is set to `now` (by hand, by time synchronisation, a daylight-saving
    // change); elapsed time does not move.
    void Set(const QDateTime& now);
    // Milliseconds that have passed since the clock was created; handy for asserting pauses.
    qint64 ElapsedMs() const { return elapsedMs_; }
    QDateTime Exact() const { return now_; }

  private:
    QDateTime now_;
    qint64 elapsedMs_ = 0;
};

}  // namespace rufblitz
