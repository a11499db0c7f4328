#include "platform/eventpump.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>

#include "platform/clock.h"

namespace rufblitz {

QtEventPump::QtEventPump() = default;
QtEventPump::~QtEventPump() = default;

void QtEventPump::ProcessOnce(int maxWaitMs) {
    if (QCoreApplication::instance() == nullptr) {
        return;
    }
    // The wake-up timer bounds the sleep; any other event (port data, input) ends it earlier.
    if (!wake_) {
        wake_ = std::make_unique<QTimer>();
        wake_->setSingleShot(true);
        wake_->setTimerType(Qt::PreciseTimer);
    }
    wake_->start(std::clamp(maxWaitMs, 0, WakeIntervalMs));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

SimulatedEventPump::SimulatedEventPump(SimulatedClock& clock) : clock_(clock) {}

void SimulatedEventPump::After(qint64 delayMs, std::function<void()> action) {
    scheduled_.append(Scheduled{clock_.ElapsedMs() + std::max<qint64>(delayMs, 0), nextOrder_++,
                                std::move(action)});
}

void SimulatedEventPump::ProcessOnce(int maxWaitMs) {
    ++passes_;
    if (everyPass_) {
        everyPass_();
    }
    const qint64 now = clock_.ElapsedMs();
    qint64 target = now + std::max(maxWaitMs, 1);
    for (const Scheduled& s : scheduled_) {
        target = std::min(target, std::max(s.due, now));
    }
    clock_.Advance(target - now);
    // Run what is due in the order it was scheduled; actions may schedule more.
    for (;;) {
        auto due = std::min_element(scheduled_.begin(), scheduled_.end(),
                                    [](const Scheduled& a, const Scheduled& b) {
                                        return a.due != b.due ? a.due < b.due : a.order < b.order;
                                    });
        if (due == scheduled_.end() || due->due > clock_.ElapsedMs()) {
            break;
        }
        auto action = std::move(due->action);
        scheduled_.erase(due);
        action();
    }
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

}  // namespace rufblitz
