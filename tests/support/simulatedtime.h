#pragma once

#include <QDateTime>
#include <QList>
#include <functional>

#include "platform/clock.h"
#include "platform/eventpump.h"

namespace rufblitz {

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

// At most this much simulated time passes in one pass of a wait, as a window's timers wake a
// real one that often; hooks run by OnEveryPass see the time in such steps.
inline constexpr int SimulatedStepMs = 20;

// Simulated time for tests: each pass advances the simulated clock to the next scheduled action,
// by the wait's `maxWaitMs` or by SimulatedStepMs, whichever comes first, runs the actions that
// are due, then lets pending Qt events run without blocking.
class SimulatedEventPump final : public EventPump {
  public:
    explicit SimulatedEventPump(SimulatedClock& clock);
    void ProcessOnce(int maxWaitMs) override;

    // Runs `action` once the simulated clock has advanced by `delayMs` from now.
    void After(qint64 delayMs, std::function<void()> action);
    // Called at the start of every pass (before the clock moves); tests use it to act "during"
    // a wait, for instance to press the cancel button.
    void OnEveryPass(std::function<void()> hook) { everyPass_ = std::move(hook); }
    int Passes() const { return passes_; }

  private:
    struct Scheduled {
        qint64 due;  // in SimulatedClock::ElapsedMs() terms
        qint64 order;
        std::function<void()> action;
    };
    SimulatedClock& clock_;
    QList<Scheduled> scheduled_;
    qint64 nextOrder_ = 0;
    std::function<void()> everyPass_;
    int passes_ = 0;
};

}  // namespace rufblitz
