// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "gateway/pagecaller.h"

namespace rufblitz::test {

// The modems of a gateway test, without a modem: every caller the factory makes is listed here,
// with the calls it was asked to make; the test ends each call as it likes, or lets `answer`
// end it at once.
class FakeModemBank {
  public:
    struct Call {
        int Com = 0;
        QueuedPage Page;
        bool Ended = false;
        bool Cancelled = false;  // Cancel came while it ran
    };

    // With `answer`, every call ends as soon as it starts (on the next pass of the event loop)
    // with what `answer` says for it; without, it runs until Finish.
    explicit FakeModemBank(std::function<PageCallResult(int com, const QueuedPage&)> answer = {});
    ~FakeModemBank();

    PageCallerFactory Factory();

    const QList<Call>& Calls() const { return calls_; }
    // The calls not yet ended.
    QList<int> Running() const;
    // Ends call `index` (of Calls()).
    void Finish(qsizetype index, const PageCallResult& result);
    // Each call's page label, in the order the calls started.
    QStringList Labels() const;

    static PageCallResult Accepted();
    static PageCallResult Ended(CallOutcome outcome);
    static PageCallResult ModemFailed(const QString& problem);

  private:
    class Caller;
    std::function<PageCallResult(int, const QueuedPage&)> answer_;
    QList<Call> calls_;
    QList<Caller*> callers_;
};

}  // namespace rufblitz::test
