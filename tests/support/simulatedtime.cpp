/*
 * Lets waits finish without real time passing: a pass of the pump moves the clock straight to the
 * next moment of interest and runs what is due on the calling thread. The pump keeps only a
 * reference to the clock, which must outlive it.
 */
#include "support/simulatedtime.h"

#include <QCoreApplication>
#include <algorithm>

namespace rufblitz {

SimulatedClock::SimulatedClock(const QDateTime& start) : now_(start) {}

void SimulatedClock::Advance(qint64 milliseconds) {
    now_ = now_.addMSecs(milliseconds);
    elapsedMs_ += milliseconds;
}

void SimulatedClock::Set(const QDateTime& now) {
    now_ = now;
}

SimulatedEventPump::SimulatedEventPump(SimulatedClock& clock) : clock_(clock) {}

void SimulatedEventPump::After(qint64 delayMs, std::function<void()> action) {
    // A negative delay counts as due now; the running number separates actions due at the same
    // time.
    scheduled_.append(Scheduled{clock_.ElapsedMs() + std::max<qint64>(delayMs, 0), nextOrder_++,
                                std::move(action)});
}

void SimulatedEventPump::ProcessOnce(int maxWaitMs) {
    ++passes_;
    if (everyPass_) {
        everyPass_();
    }
    const qint64 now = clock_.ElapsedMs();
    qint64 target = now + std::clamp(maxWaitMs, 1, SimulatedStepMs);
    for (const Scheduled& s : scheduled_) {
        // At 100 with a wait of 50, the step limit gives 120; an action due at 107 brings it down
        // to 107. An overdue action counts as due now, so time never runs backwards here.
        target = std::min(target, std::max(s.due, now));
    }
    clock_.Advance(target - now);
    // Run what is due in the order it was scheduled; actions may schedule more.
    for (;;) {
        // The search starts afresh each round, as an action may have added entries; one added with
        // delay 0 still runs in this pass.
        auto due = std::min_element(scheduled_.begin(), scheduled_.end(),
                                    [](const Scheduled& a, const Scheduled& b) {
                                        return a.due != b.due ? a.due < b.due : a.order < b.order;
                                    });
        if (due == scheduled_.end() || due->due > clock_.ElapsedMs()) {
            break;
        }
        // The action leaves the list before it runs, because it may call After and so move the
        // list's storage.
        auto action = std::move(due->action);
        scheduled_.erase(due);
        action();
    }
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

}  // namespace rufblitz
