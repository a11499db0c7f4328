// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/clock.h"

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <limits>

namespace rufblitz {

namespace {

class TimerWakeUp final : public WakeUp {
  public:
    explicit TimerWakeUp(std::function<void()> action) {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, std::move(action));
    }
    void Start(qint64 delayMs) override {
        timer_.start(int(std::clamp<qint64>(delayMs, 0, std::numeric_limits<int>::max())));
    }
    void Stop() override { timer_.stop(); }
    bool IsActive() const override { return timer_.isActive(); }

  private:
    QTimer timer_;
};

}  // namespace

QDateTime Clock::Now() const {
    QDateTime t = LocalTime();
    // 14:03:27.918 becomes 14:03:27; the date stays.
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return t;
}

QDateTime SystemClock::LocalTime() const {
    return QDateTime::currentDateTime();
}

qint64 SystemClock::MonotonicMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::unique_ptr<WakeUp> SystemClock::NewWakeUp(std::function<void()> action) {
    return std::make_unique<TimerWakeUp>(std::move(action));
}

}  // namespace rufblitz
