#include "platform/clock.h"

namespace rufblitz {

namespace {
QDateTime WholeSeconds(QDateTime t) {
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return t;
}
double SecondsSinceMidnight(const QTime& t) {
    return t.msecsSinceStartOfDay() / 1000.0;
}
}  // namespace

QDateTime SystemClock::Now() const {
    return WholeSeconds(QDateTime::currentDateTime());
}

double SystemClock::TimeOfDay() const {
    return SecondsSinceMidnight(QTime::currentTime());
}

SimulatedClock::SimulatedClock(const QDateTime& start) : now_(start) {}

QDateTime SimulatedClock::Now() const {
    return WholeSeconds(now_);
}

double SimulatedClock::TimeOfDay() const {
    return SecondsSinceMidnight(now_.time());
}

void SimulatedClock::Advance(qint64 milliseconds) {
    now_ = now_.addMSecs(milliseconds);
    elapsedMs_ += milliseconds;
}

void SimulatedClock::Set(const QDateTime& now) {
    now_ = now;
    elapsedMs_ = 0;
}

}  // namespace rufblitz
