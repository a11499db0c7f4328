// SPDX-License-Identifier: GPL-3.0-or-later
#include "transmission/callplan.h"

#include <QStringList>
#include <algorithm>

#include "common/inputrules.h"
#include "common/recipientorder.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "storage/recipients.h"

namespace rufblitz {

QString EmptyGroupText(const QString& groupName) {
    return QStringLiteral("Die Gruppe %1 hat keine Empfänger!").arg(groupName);
}

QString PlannedOutcome::Text() const {
    switch (What) {
        case Kind::Called:
            return OutcomeTextFor(Outcome);
        case Kind::Refused:
            return QStringLiteral("nicht gesendet");
        case Kind::NotInBook:
            return QStringLiteral("nicht im Empfängerbuch, nicht gesendet");
        case Kind::NoNumber:
            return QStringLiteral("keine Rufnummer gespeichert, nicht gesendet");
        case Kind::NotCalled:
            return QStringLiteral("nicht gesendet (abgebrochen)");
    }
    return QString();
}

bool WorthRedialling(CallOutcome outcome) {
    return outcome == CallOutcome::Busy || outcome == CallOutcome::NoAnswer ||
           outcome == CallOutcome::NoCarrier || outcome == CallOutcome::NoDialtone;
}

QList<PlannedCall> CallsForGroup(const RecipientGroup& group, const QString& bookPath,
                                 const std::optional<QString>& message) {
    QList<RecipientEntry> entries = ListRecipients(bookPath);
    SortRecipients(entries);
    QStringList names;
    for (const RecipientEntry& e : entries) {
        names << e.Name;
    }
    QList<PlannedCall> calls;
    QStringList seen;
    for (const QString& member : group.Members) {
        // A member named twice is paged once, in its first place; names are matched without
        // regard to case, as the book is.
        if (seen.contains(member, Qt::CaseInsensitive)) {
            continue;
        }
        seen << member;
        PlannedCall call{member, std::nullopt};
        if (const int found = FindName(names, member, {.Trimmed = true}); found >= 0) {
            const RecipientRecord record = ReadRecipient(bookPath, entries[found].Slot);
            const PagerNumber number = CheckPagerNumber(record.Number, NumberSource::GroupMember);
            call.Label = names[found];
            if (number.Fault != NumberFault::None) {
                call.WithoutRequest = PlannedOutcome::Kind::NoNumber;
            } else {
                PageRequest page;
                page.Number = number.Dialled;
                page.Message = message ? *message : TrimBlanks(record.Message);
                page.RecipientName = names[found];
                call.Request = page;
            }
        }
        calls.append(call);
    }
    return calls;
}

CallPlan::CallPlan(Clock& clock, SerialPort& port, QObject* parent)
    : QObject(parent),
      sequence_(clock, port),
      clock_(clock),
      countdown_(clock.NewWakeUp([this] { CountDown(); })) {
    connect(&sequence_, &CallSequence::StatusChanged, this, &CallPlan::ShowStatus);
    connect(&sequence_, &CallSequence::ModemDialogueEnded, this, &CallPlan::ModemDialogueEnded);
    connect(&sequence_, &CallSequence::Problem, this, &CallPlan::Problem);
    connect(&sequence_, &CallSequence::Finished, this, &CallPlan::AttemptEnded);
}

CallPlan::~CallPlan() = default;

void CallPlan::Start(const QList<PlannedCall>& calls, const CallSetup& setup) {
    if (running_) {
        return;
    }
    running_ = true;
    calls_ = calls;
    setup_ = setup;
    outcomes_.clear();
    index_ = 0;
    refused_ = false;
    cancelled_ = false;
    lastStatus_.clear();
    attempts_ = std::clamp(setup_.Settings.Wahlversuche, 1, int(Settings::MaxDialAttempts));
    NextCall();
}

void CallPlan::Cancel() {
    EndCalls(false);
}

void CallPlan::Stop() {
    EndCalls(true);
}

void CallPlan::EndCalls(bool now) {
    if (!running_) {
        return;
    }
    cancelled_ = true;
    if (now) {
        sequence_.Stop();
    } else {
        sequence_.Cancel();
    }
    if (countingDown_) {
        // The countdown sees it at once, from the event loop.
        countdown_->Start(0);
    }
}

void CallPlan::ShowStatus(const QString& status) {
    // The setup command runs under the reset's text; it is one step to whoever watches.
    const QString shown = prefix_ + status;
    if (shown != lastStatus_) {
        lastStatus_ = shown;
        emit StatusChanged(shown);
    }
}

QString CallStatusPrefix(const QList<PlannedCall>& calls, qsizetype index) {
    if (calls.size() < 2) {
        return QString();
    }
    return QStringLiteral("%1 (%2 von %3): ")
        .arg(calls[index].Label)
        .arg(index + 1)
        .arg(calls.size());
}

void CallPlan::NextCall() {
    for (; index_ < calls_.size(); ++index_) {
        const PlannedCall& call = calls_[index_];
        prefix_ = CallStatusPrefix(calls_, index_);
        current_ = PlannedOutcome{call.Label};
        if (cancelled_) {
            current_.What = PlannedOutcome::Kind::NotCalled;
        } else if (!call.Request) {
            current_.What = call.WithoutRequest;
        } else if (refused_) {
            // What stopped one call before the modem (the port, its settings) stops the next.
            current_.What = PlannedOutcome::Kind::Refused;
        } else {
            current_.What = PlannedOutcome::Kind::Refused;
            attempt_ = 1;
            StartAttempt();
            return;
        }
        outcomes_.append(current_);
    }
    prefix_.clear();
    running_ = false;
    // The password goes no further than the plan.
    for (PlannedCall& call : calls_) {
        if (call.Request) {
            if (auto* reRegistration = std::get_if<ReRegistrationRequest>(&*call.Request)) {
                reRegistration->Password.fill(QLatin1Char(' '));
            }
        }
    }
    calls_.clear();
    QMetaObject::invokeMethod(
        this, [this, outcomes = outcomes_] { emit Finished(outcomes); }, Qt::QueuedConnection);
}

void CallPlan::StartAttempt() {
    emit AttemptStarted();
    sequence_.Start(*calls_[index_].Request, setup_);
}

void CallPlan::AttemptEnded(const CallResult& result) {
    if (!result.Attempted) {
        // Refused before the modem dialogue (port setting, port, control character): a second
        // attempt would be refused alike, and so would the next call.
        refused_ = current_.What == PlannedOutcome::Kind::Refused;
        CallDone();
        return;
    }
    current_.What = PlannedOutcome::Kind::Called;
    current_.Outcome = result.Outcome;
    current_.Attempts = attempt_;
    if (result.Outcome == CallOutcome::Cancelled) {
        cancelled_ = true;
    }
    if (cancelled_ || attempt_ == attempts_ || !WorthRedialling(result.Outcome)) {
        CallDone();
        return;
    }
    countdownMs_ = qint64(std::max(setup_.Settings.Wahlabstand, 0)) * 1000;
    countdownStartMs_ = clock_.MonotonicMs();
    shownSeconds_ = -1;
    countingDown_ = true;
    CountDown();
}

void CallPlan::CountDown() {
    if (!countingDown_) {
        return;
    }
    if (cancelled_) {
        countingDown_ = false;
        CallDone();
        return;
    }
    const qint64 remainingMs = countdownMs_ - (clock_.MonotonicMs() - countdownStartMs_);
    if (remainingMs <= 0) {
        countingDown_ = false;
        ++attempt_;
        StartAttempt();
        return;
    }
    // Whole seconds, rounded up: "in 60 s" right after the failure, "in 1 s" at the end.
    const qint64 left = (remainingMs + 999) / 1000;
    if (left != shownSeconds_) {
        shownSeconds_ = left;
        ShowStatus(QStringLiteral("Wahlwiederholung in %1 s").arg(left));
    }
    // Wakes at the next change of the countdown; a cancel wakes it at once.
    if (countingDown_ && !cancelled_) {
        countdown_->Start(remainingMs - (left - 1) * 1000);
    }
}

void CallPlan::CallDone() {
    outcomes_.append(current_);
    ++index_;
    NextCall();
}

int ExitStatusFor(const QList<PlannedOutcome>& outcomes) {
    const bool anyCalled = std::any_of(outcomes.cbegin(), outcomes.cend(), [](const auto& o) {
        return o.What == PlannedOutcome::Kind::Called;
    });
    // Tested before all_of, which is true for an empty list: an empty plan gives 2, not 0. One
    // accepted call beside a member not in the book gives 1.
    if (!anyCalled) {
        return 2;
    }
    const bool allAccepted =
        std::all_of(outcomes.cbegin(), outcomes.cend(), [](const auto& o) { return o.Accepted(); });
    return allAccepted ? 0 : 1;
}

}  // namespace rufblitz

#include "moc_callplan.cpp"
