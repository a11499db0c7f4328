// SPDX-License-Identifier: GPL-3.0-or-later
#include "gateway/modempool.h"

#include <algorithm>

#include "platform/clock.h"

namespace rufblitz {

ModemPool::ModemPool(const QList<int>& ports, const Clock& clock, int maxCalls)
    : clock_(clock), maxCalls_(std::max(maxCalls, 1)) {
    for (const int com : ports) {
        ports_.append(Modem{com, false, -1});
    }
}

QString ModemPool::Name(qsizetype index) const {
    return QStringLiteral("COM%1").arg(ports_[index].Com);
}

bool ModemPool::IsLeftOut(qsizetype index) const {
    return ports_[index].OutUntilMs > clock_.MonotonicMs();
}

ModemPool::Choice ModemPool::Choose(const QSet<qsizetype>& failedOn) const {
    const qsizetype count = ports_.size();
    const qsizetype busy =
        std::count_if(ports_.cbegin(), ports_.cend(), [](const Modem& m) { return m.Busy; });
    bool anyLeft = false;
    bool waitForBusy = false;
    qsizetype freeLeftOut = -1;
    for (qsizetype step = 0; step < count; ++step) {
        const qsizetype i = (next_ + step) % count;
        if (failedOn.contains(i)) {
            continue;
        }
        anyLeft = true;
        const Modem& modem = ports_[i];
        if (modem.Busy) {
            waitForBusy = waitForBusy || !IsLeftOut(i);
            continue;
        }
        if (!IsLeftOut(i)) {
            return busy < maxCalls_ ? Choice{Choice::Take, i} : Choice{Choice::Wait, -1};
        }
        // Of the modems left out, the one that comes back first.
        if (freeLeftOut < 0 || modem.OutUntilMs < ports_[freeLeftOut].OutUntilMs) {
            freeLeftOut = i;
        }
    }
    if (!anyLeft) {
        return Choice{Choice::NoneLeft, -1};
    }
    if (waitForBusy || freeLeftOut < 0 || busy >= maxCalls_) {
        return Choice{Choice::Wait, -1};
    }
    return Choice{Choice::Take, freeLeftOut};
}

void ModemPool::Take(qsizetype index) {
    ports_[index].Busy = true;
    next_ = (index + 1) % ports_.size();
}

void ModemPool::Release(qsizetype index) {
    ports_[index].Busy = false;
}

void ModemPool::LeaveOut(qsizetype index) {
    ports_[index].OutUntilMs = clock_.MonotonicMs() + LeaveOutMs;
}

qint64 ModemPool::NextReturnMs() const {
    qint64 next = -1;
    const qint64 now = clock_.MonotonicMs();
    for (const Modem& modem : ports_) {
        if (modem.OutUntilMs > now && (next < 0 || modem.OutUntilMs < next)) {
            next = modem.OutUntilMs;
        }
    }
    return next;
}

}  // namespace rufblitz
