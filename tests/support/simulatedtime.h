// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QList>
#include <functional>
#include <memory>

#include "platform/clock.h"

namespace rufblitz {

// At most this much simulated time passes in one step while something waits, as a window's
// timers wake a real program that often; hooks run by OnEveryStep see the time in such steps.
inline constexpr int SimulatedStepMs = 20;

// Simulated time for tests: it moves only when a test runs it (RunUntil), and then from one due
// wake-up to the next, so that a whole call runs in an instant and every time in it is exact.
class SimulatedClock final : public Clock {
  public:
    explicit SimulatedClock(const QDateTime& start = QDateTime(QDate(2026, 12, 22), QTime(10, 0)));
    ~SimulatedClock() override;
    QDateTime LocalTime() const override { return now_; }
    qint64 MonotonicMs() const override { return elapsedMs_; }
    std::unique_ptr<WakeUp> NewWakeUp(std::function<void()> action) override;

    // Time passes: both clocks move on; nothing fires.
    void Advance(qint64 milliseconds);
    // The wall clock is set to `now` (by hand, by time synchronisation, a daylight-saving
    // change); elapsed time does not move.
    void Set(const QDateTime& now);
    // Milliseconds that have passed since the clock was created; handy for asserting pauses.
    qint64 ElapsedMs() const { return elapsedMs_; }
    QDateTime Exact() const { return now_; }

    // Runs `action` once the simulated clock has advanced by `delayMs` from now: what the world
    // does meanwhile (a modem's reply, a user's click). Such actions alone do not make time
    // pass; only a wake-up of the program's that waits does.
    void After(qint64 delayMs, std::function<void()> action);
    // Called at every step of RunUntil in which time moves, before it moves; tests use it to act
    // "during" a wait.
    void OnEveryStep(std::function<void()> hook) { everyStep_ = std::move(hook); }

    // Runs the program until `done` holds: while a wake-up of the program's is armed, time moves
    // on to the next thing due (at most SimulatedStepMs at a time) and what is due fires, the
    // world's actions before the program's wake-ups; while none is, only real events run (a
    // window's start timer, a message box), without moving time. Qt's pending events run at
    // every step. False when `done` did not come within `realTimeoutMs` of real time.
    bool RunUntil(const std::function<bool()>& done, int realTimeoutMs = 30000);

  private:
    struct Entry;
    class SimulatedWakeUp;
    friend class SimulatedWakeUp;

    // The earliest entry that is due by `at`, the world's first, or null.
    Entry* NextDue(qint64 at);
    bool AnyWakeUpArmed() const;

    QDateTime now_;
    qint64 elapsedMs_ = 0;
    qint64 nextOrder_ = 0;
    QList<std::shared_ptr<Entry>> entries_;
    std::function<void()> everyStep_;
};

}  // namespace rufblitz
