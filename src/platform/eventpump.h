#pragma once

#include <QList>
#include <functional>
#include <memory>

class QTimer;

namespace rufblitz {

class SimulatedClock;

// How the program's wait loops yield to the window system: one call lets pending events run
// once. When nothing is pending it blocks until an event arrives (port data, input, a timer)
// or `maxWaitMs` passes, so a long wait costs almost no processor time.
class EventPump {
  public:
    virtual ~EventPump() = default;
    virtual void ProcessOnce(int maxWaitMs) = 0;
};

// The longest a wait loop sleeps before it looks at its clock and flags again.
inline constexpr int WakeIntervalMs = 20;

class QtEventPump final : public EventPump {
  public:
    QtEventPump();
    ~QtEventPump() override;
    void ProcessOnce(int maxWaitMs) override;

  private:
    std::unique_ptr<QTimer> wake_;
};

// Simulated time for tests: each pass advances the simulated clock to the next scheduled action
// or by `maxWaitMs`, whichever comes first, runs the actions that are due, then lets pending Qt
// events run without blocking.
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
