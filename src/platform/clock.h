#pragma once

#include <QDateTime>

namespace rufblitz {

// The two clocks of the program: the wall clock in whole seconds (limits of a modem wait, the
// log's date and time) and the time of day with fractions (pauses).
class Clock {
  public:
    virtual ~Clock() = default;
    // Local date and time, truncated to whole seconds.
    virtual QDateTime Now() const = 0;
    // Seconds since local midnight, with fractions.
    virtual double TimeOfDay() const = 0;
};

class SystemClock final : public Clock {
  public:
    QDateTime Now() const override;
    double TimeOfDay() const override;
};

// Simulated time for tests: it moves only when told to.
class SimulatedClock final : public Clock {
  public:
    explicit SimulatedClock(const QDateTime& start = QDateTime(QDate(2026, 12, 22), QTime(10, 0)));
    QDateTime Now() const override;
    double TimeOfDay() const override;

    void Advance(qint64 milliseconds);
    void Set(const QDateTime& now);
    // Milliseconds since the clock was created (or last Set); handy for asserting pauses.
    qint64 ElapsedMs() const { return elapsedMs_; }
    QDateTime Exact() const { return now_; }

  private:
    QDateTime now_;
    qint64 elapsedMs_ = 0;
};

}  // namespace rufblitz
