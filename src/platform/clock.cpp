/*
 * Backs the wall clock with the system's local time and the monotonic clock with steady_clock.
 */
#include "platform/clock.h"

#include <chrono>

namespace rufblitz {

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

}  // namespace rufblitz
