// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/fakepagecaller.h"

#include <QTimer>

namespace rufblitz::test {

class FakeModemBank::Caller final : public PageCaller {
  public:
    Caller(FakeModemBank& bank, int com) : bank_(bank), com_(com) {}
    ~Caller() override { bank_.callers_.removeAll(this); }

    void Start(const QueuedPage& page) override {
        bank_.calls_.append(Call{com_, page});
        running_ = bank_.calls_.size() - 1;
        if (bank_.answer_) {
            const qsizetype index = running_;
            const PageCallResult result = bank_.answer_(com_, page);
            QTimer::singleShot(0, this, [this, index, result] { bank_.Finish(index, result); });
        }
    }
    void Cancel() override {
        if (running_ >= 0) {
            bank_.calls_[running_].Cancelled = true;
            PageCallResult cancelled;
            cancelled.Outcome = CallOutcome::Cancelled;
            const qsizetype index = running_;
            QTimer::singleShot(0, this,
                               [this, index, cancelled] { bank_.Finish(index, cancelled); });
        }
    }
    void End(qsizetype index, const PageCallResult& result) {
        if (running_ == index) {
            running_ = -1;
            emit Finished(result);
        }
    }
    int Com() const { return com_; }

  private:
    FakeModemBank& bank_;
    int com_;
    qsizetype running_ = -1;
};

FakeModemBank::FakeModemBank(std::function<PageCallResult(int, const QueuedPage&)> answer)
    : answer_(std::move(answer)) {}

FakeModemBank::~FakeModemBank() = default;

PageCallerFactory FakeModemBank::Factory() {
    return [this](int com) -> std::unique_ptr<PageCaller> {
        auto caller = std::make_unique<Caller>(*this, com);
        callers_.append(caller.get());
        return caller;
    };
}

QList<int> FakeModemBank::Running() const {
    QList<int> running;
    for (qsizetype i = 0; i < calls_.size(); ++i) {
        if (!calls_[i].Ended) {
            running.append(int(i));
        }
    }
    return running;
}

void FakeModemBank::Finish(qsizetype index, const PageCallResult& result) {
    if (index < 0 || index >= calls_.size() || calls_[index].Ended) {
        return;
    }
    calls_[index].Ended = true;
    for (Caller* caller : callers_) {
        if (caller->Com() == calls_[index].Com) {
            caller->End(index, result);
        }
    }
}

QStringList FakeModemBank::Labels() const {
    QStringList labels;
    for (const Call& call : calls_) {
        labels << call.Page.Label;
    }
    return labels;
}

PageCallResult FakeModemBank::Accepted() {
    return Ended(CallOutcome::Accepted);
}

PageCallResult FakeModemBank::Ended(CallOutcome outcome) {
    PageCallResult result;
    result.Outcome = outcome;
    return result;
}

PageCallResult FakeModemBank::ModemFailed(const QString& problem) {
    PageCallResult result;
    result.ModemFailed = true;
    result.Problem = problem;
    return result;
}

}  // namespace rufblitz::test
