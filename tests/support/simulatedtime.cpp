// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/simulatedtime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

namespace rufblitz {

struct SimulatedClock::Entry {
    qint64 due = 0;
    qint64 order = 0;
    bool world = false;  // an action of the test's world, not a wake-up of the program's
    bool armed = false;
    std::function<void()> action;
};

class SimulatedClock::SimulatedWakeUp final : public WakeUp {
  public:
    SimulatedWakeUp(SimulatedClock& clock, std::shared_ptr<Entry> entry)
        : clock_(clock), entry_(std::move(entry)) {}
    ~SimulatedWakeUp() override {
        entry_->armed = false;
        clock_.entries_.removeOne(entry_);
    }
    void Start(qint64 delayMs) override {
        entry_->due = clock_.elapsedMs_ + std::max<qint64>(delayMs, 0);
        entry_->order = clock_.nextOrder_++;
        entry_->armed = true;
    }
    void Stop() override { entry_->armed = false; }
    bool IsActive() const override { return entry_->armed; }

  private:
    SimulatedClock& clock_;
    std::shared_ptr<Entry> entry_;
};

SimulatedClock::SimulatedClock(const QDateTime& start) : now_(start) {}

SimulatedClock::~SimulatedClock() = default;

std::unique_ptr<WakeUp> SimulatedClock::NewWakeUp(std::function<void()> action) {
    auto entry = std::make_shared<Entry>();
    entry->action = std::move(action);
    entries_.append(entry);
    return std::make_unique<SimulatedWakeUp>(*this, entry);
}

void SimulatedClock::Advance(qint64 milliseconds) {
    now_ = now_.addMSecs(milliseconds);
    elapsedMs_ += milliseconds;
}

void SimulatedClock::Set(const QDateTime& now) {
    now_ = now;
}

void SimulatedClock::After(qint64 delayMs, std::function<void()> action) {
    auto entry = std::make_shared<Entry>();
    entry->due = elapsedMs_ + std::max<qint64>(delayMs, 0);
    entry->order = nextOrder_++;
    entry->world = true;
    entry->armed = true;
    entry->action = std::move(action);
    entries_.append(entry);
}

SimulatedClock::Entry* SimulatedClock::NextDue(qint64 at) {
    Entry* next = nullptr;
    for (const std::shared_ptr<Entry>& e : entries_) {
        if (!e->armed || e->due > at) {
            continue;
        }
        if (next == nullptr || e->due < next->due ||
            (e->due == next->due &&
             (e->world != next->world ? e->world : e->order < next->order))) {
            next = e.get();
        }
    }
    return next;
}

bool SimulatedClock::AnyWakeUpArmed() const {
    return std::any_of(entries_.cbegin(), entries_.cend(),
                       [](const auto& e) { return e->armed && !e->world; });
}

bool SimulatedClock::RunUntil(const std::function<bool()>& done, int realTimeoutMs) {
    QElapsedTimer real;
    real.start();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (done()) {
            return true;
        }
        if (!AnyWakeUpArmed()) {
            // The program waits for something real (a timer of its window, a message box).
            if (real.elapsed() > realTimeoutMs) {
                return false;
            }
            QThread::usleep(200);
            continue;
        }
        if (everyStep_) {
            everyStep_();
        }
        qint64 target = elapsedMs_ + SimulatedStepMs;
        for (const std::shared_ptr<Entry>& e : entries_) {
            if (e->armed) {
                target = std::min(target, std::max(e->due, elapsedMs_));
            }
        }
        Advance(target - elapsedMs_);
        // What is due fires in order; an action may arm more, due now as well.
        while (Entry* due = NextDue(elapsedMs_)) {
            due->armed = false;
            std::function<void()> action = due->action;
            if (due->world) {
                entries_.removeIf([due](const auto& e) { return e.get() == due; });
            }
            action();
        }
    }
}

}  // namespace rufblitz
