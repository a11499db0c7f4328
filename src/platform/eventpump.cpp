#include "platform/eventpump.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>

namespace rufblitz {

QtEventPump::QtEventPump() = default;
QtEventPump::~QtEventPump() = default;

void QtEventPump::ProcessOnce(int maxWaitMs) {
    if (QCoreApplication::instance() == nullptr) {
        return;
    }
    // The wait's own deadline is the only timer of ours; any other event ends the sleep sooner.
    if (!deadline_) {
        deadline_ = std::make_unique<QTimer>();
        deadline_->setSingleShot(true);
        deadline_->setTimerType(Qt::PreciseTimer);
    }
    deadline_->start(std::clamp(maxWaitMs, 0, MaxSleepMs));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace rufblitz
