#include "transmission/callplan.h"

#include <QStringList>
#include <algorithm>

#include "common/inputrules.h"
#include "common/programstate.h"
#include "common/recipientorder.h"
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
            PageRequest page;
            page.Number = CheckPagerNumber(record.Number, NumberSource::GroupMember).Dialled;
            page.Message = message ? *message : TrimBlanks(record.Message);
            page.RecipientName = names[found];
            call.Label = names[found];
            call.Request = page;
        }
        calls.append(call);
    }
    return calls;
}

CallPlan::CallPlan(ProgramState& state, SerialPort& port, QObject* parent)
    : QObject(parent), state_(state), sequence_(state, port) {
    connect(&sequence_, &CallSequence::StatusChanged, this, &CallPlan::ShowStatus);
    connect(&sequence_, &CallSequence::ModemDialogueEnded, this, &CallPlan::ModemDialogueEnded);
    connect(&sequence_, &CallSequence::Problem, this, &CallPlan::Problem);
}

CallPlan::~CallPlan() = default;

void CallPlan::Cancel() {
    cancelled_ = true;
    sequence_.Cancel();
}

void CallPlan::Stop() {
    cancelled_ = true;
    sequence_.Stop();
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

QList<PlannedOutcome> CallPlan::Run(const QList<PlannedCall>& calls) {
    cancelled_ = false;
    lastStatus_.clear();
    bool refused = false;
    QList<PlannedOutcome> outcomes;
    for (qsizetype i = 0; i < calls.size(); ++i) {
        const PlannedCall& call = calls[i];
        prefix_ = CallStatusPrefix(calls, i);
        PlannedOutcome outcome{call.Label};
        if (cancelled_) {
            outcome.What = PlannedOutcome::Kind::NotCalled;
        } else if (!call.Request) {
            outcome.What = PlannedOutcome::Kind::NotInBook;
        } else if (refused) {
            // What stopped one call before the modem (the port, its settings) stops the next.
            outcome.What = PlannedOutcome::Kind::Refused;
        } else {
            outcome = RunOne(call);
            refused = outcome.What == PlannedOutcome::Kind::Refused;
        }
        outcomes.append(outcome);
    }
    prefix_.clear();
    return outcomes;
}

PlannedOutcome CallPlan::RunOne(const PlannedCall& call) {
    PlannedOutcome outcome{call.Label, PlannedOutcome::Kind::Refused};
    const int attempts =
        std::clamp(state_.Settings.Wahlversuche, 1, int(Settings::MaxDialAttempts));
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        emit AttemptStarted();
        const CallResult result = sequence_.Run(*call.Request);
        if (!result.Attempted) {
            // Refused before the modem dialogue (port setting, port, control character): a
            // second attempt would be refused alike.
            return outcome;
        }
        outcome.What = PlannedOutcome::Kind::Called;
        outcome.Outcome = result.Outcome;
        outcome.Attempts = attempt;
        if (result.Outcome == CallOutcome::Cancelled) {
            cancelled_ = true;
        }
        if (cancelled_ || attempt == attempts || !WorthRedialling(result.Outcome) ||
            !CountDown(state_.Settings.Wahlabstand)) {
            return outcome;
        }
    }
    return outcome;
}

bool CallPlan::CountDown(int seconds) {
    const qint64 lengthMs = qint64(std::max(seconds, 0)) * 1000;
    const qint64 start = state_.clock->MonotonicMs();
    qint64 shown = -1;
    for (;;) {
        if (cancelled_) {
            return false;
        }
        const qint64 remainingMs = lengthMs - (state_.clock->MonotonicMs() - start);
        if (remainingMs <= 0) {
            return true;
        }
        // Whole seconds, rounded up: "in 60 s" right after the failure, "in 1 s" at the end.
        const qint64 left = (remainingMs + 999) / 1000;
        if (left != shown) {
            shown = left;
            ShowStatus(QStringLiteral("Wahlwiederholung in %1 s").arg(left));
        }
        // Wake at the next change of the countdown; the cancel button wakes the pump itself.
        const qint64 untilNextMs = remainingMs - (left - 1) * 1000;
        state_.pump->ProcessOnce(int(std::max<qint64>(1, untilNextMs)));
    }
}

int ExitStatusFor(const QList<PlannedOutcome>& outcomes) {
    const bool anyCalled = std::any_of(outcomes.cbegin(), outcomes.cend(), [](const auto& o) {
        return o.What == PlannedOutcome::Kind::Called;
    });
    if (!anyCalled) {
        return 2;
    }
    const bool allAccepted =
        std::all_of(outcomes.cbegin(), outcomes.cend(), [](const auto& o) { return o.Accepted(); });
    return allAccepted ? 0 : 1;
}

}  // namespace rufblitz

#include "moc_callplan.cpp"
