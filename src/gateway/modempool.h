// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QtGlobal>

namespace rufblitz {

class Clock;

// The modems the gateway calls through, by COM number. Each page goes to the next free one in
// turn. A modem that failed before the dial is left out for a while: the others go first, and it
// is taken again only when none of them is there for the page at all.
class ModemPool {
  public:
    static constexpr qint64 LeaveOutMs = qint64{5} * 60 * 1000;

    // `maxCalls`: how many of them may call at once.
    ModemPool(const QList<int>& ports, const Clock& clock, int maxCalls);

    qsizetype Size() const { return ports_.size(); }
    int Port(qsizetype index) const { return ports_[index].Com; }
    QString Name(qsizetype index) const;

    struct Choice {
        enum Kind {
            Take,      // the modem `Index`
            Wait,      // one the page may use is busy: it waits for its end
            NoneLeft,  // the page failed on every modem
        };
        Kind What = Wait;
        qsizetype Index = -1;
    };
    // The modem for a page that has failed before the dial on the modems `failedOn` (indexes).
    Choice Choose(const QSet<qsizetype>& failedOn) const;

    void Take(qsizetype index);
    void Release(qsizetype index);
    void LeaveOut(qsizetype index);
    bool IsLeftOut(qsizetype index) const;
    // When the next modem left out comes back, on the monotonic clock; -1 when none is out.
    qint64 NextReturnMs() const;

  private:
    struct Modem {
        int Com = 0;
        bool Busy = false;
        qint64 OutUntilMs = -1;
    };
    QList<Modem> ports_;
    const Clock& clock_;
    int maxCalls_;
    qsizetype next_ = 0;  // where the search for a free modem starts
};

}  // namespace rufblitz
