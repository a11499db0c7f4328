// SPDX-License-Identifier: GPL-3.0-or-later
#include "gateway/queuerunner.h"

#include <algorithm>

#include "gateway/pagerlookup.h"
#include "platform/clock.h"

namespace rufblitz {

Submission::Submission(qsizetype pages, QObject* parent) : QObject(parent), left_(pages) {
    outcomes_.resize(pages);
}

void Submission::Settle(qsizetype index, const PlannedOutcome& outcome) {
    outcomes_[index] = outcome;
    if (--left_ == 0) {
        emit Finished();
        deleteLater();
    }
}

QString Rufe(qsizetype count) {
    return count == 1 ? QStringLiteral("1 Ruf") : QStringLiteral("%1 Rufe").arg(count);
}

QueueRunner::QueueRunner(PageQueue& queue, const QList<int>& ports,
                         const PageCallerFactory& makeCaller, const Clock& clock, RedialRule redial,
                         std::function<void(const QString&)> tell, bool verbose, int maxCalls,
                         QObject* parent)
    : QObject(parent),
      queue_(queue),
      pool_(ports, clock, maxCalls),
      clock_(clock),
      redial_(redial),
      tell_(std::move(tell)),
      verbose_(verbose) {
    wake_.setSingleShot(true);
    connect(&wake_, &QTimer::timeout, this, &QueueRunner::Dispatch);
    for (qsizetype i = 0; i < pool_.Size(); ++i) {
        std::unique_ptr<PageCaller> caller = makeCaller(pool_.Port(i));
        // After the signal has returned: a caller may finish inside Start already.
        connect(caller.get(), &PageCaller::Finished, this, [this, i](const PageCallResult& r) {
            QTimer::singleShot(0, this, [this, i, r] { OnFinished(i, r); });
        });
        connect(caller.get(), &PageCaller::StatusChanged, this, [this, i](const QString& status) {
            const qsizetype at = EntryOn(i);
            if (at < 0) {
                return;
            }
            const Entry& entry = entries_[at];
            if (verbose_) {
                Tell(QStringLiteral("%1 (%2): %3").arg(entry.Page.Label, pool_.Name(i), status));
            }
            if (entry.Owner != nullptr) {
                emit entry.Owner->StatusChanged(entry.Index, status);
            }
        });
        callers_.push_back(std::move(caller));
    }
}

QueueRunner::~QueueRunner() = default;

void QueueRunner::Tell(const QString& text) const {
    if (tell_) {
        tell_(text);
    }
}

int QueueRunner::Running() const {
    return int(std::count_if(entries_.cbegin(), entries_.cend(),
                             [](const Entry& e) { return e.Modem >= 0; }));
}

qsizetype QueueRunner::EntryOn(qsizetype modem) const {
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (entries_[i].Modem == modem) {
            return i;
        }
    }
    return -1;
}

void QueueRunner::Restore(const QList<QueuedPage>& pages) {
    for (const QueuedPage& page : pages) {
        Entry entry;
        entry.Page = page;
        entries_.append(entry);
    }
    std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        return a.Page.Sequence < b.Page.Sequence;
    });
    ScheduleDispatch();
}

Submission* QueueRunner::Submit(QList<QueuedPage> pages, QString* refusal) {
    if (stopping_) {
        *refusal = QStringLiteral("Das Gateway wird gerade beendet. Es wird nichts gesendet.");
        return nullptr;
    }
    // What no modem could send is answered at once and not queued.
    QList<QueuedPage> callable;
    QList<qsizetype> indexes;
    QList<std::pair<qsizetype, QString>> problems;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const QString problem = PageProblem(pages[i]);
        if (problem.isEmpty()) {
            callable.append(pages[i]);
            indexes.append(i);
        } else {
            problems.append({i, problem});
        }
    }
    if (entries_.size() + callable.size() > PageQueueCapacity) {
        *refusal =
            QStringLiteral("Die Warteschlange ist voll (%1 %2 schon). Es wird nichts gesendet.")
                .arg(Rufe(entries_.size()),
                     entries_.size() == 1 ? QStringLiteral("wartet") : QStringLiteral("warten"));
        return nullptr;
    }
    if (!queue_.Add(callable)) {
        *refusal = QStringLiteral(
            "Die Rufe konnten nicht in die Warteschlange geschrieben werden (ist der Datenträger "
            "voll oder schreibgeschützt?). Es wird nichts gesendet.");
        return nullptr;
    }
    auto* submission = new Submission(pages.size(), this);
    if (pages.isEmpty()) {
        QTimer::singleShot(0, submission, [submission] {
            emit submission->Finished();
            submission->deleteLater();
        });
    }
    for (qsizetype i = 0; i < callable.size(); ++i) {
        Entry entry;
        entry.Page = callable[i];
        entry.Owner = submission;
        entry.Index = indexes[i];
        entries_.append(entry);
        Tell(QStringLiteral("%1: in der Warteschlange (%2)")
                 .arg(entry.Page.Label, entry.Page.Origin));
    }
    for (const auto& [index, problem] : problems) {
        const PlannedOutcome refused{pages[index].Label, PlannedOutcome::Kind::Refused};
        Tell(QStringLiteral("%1: %2").arg(pages[index].Label, problem));
        // Told once whoever submitted has had the chance to listen. (The bindings are copied by
        // name: clang before 16 captures no structured binding.)
        QTimer::singleShot(0, submission, [submission, at = index, text = problem, refused] {
            emit submission->Problem(text);
            submission->Settle(at, refused);
        });
    }
    ScheduleDispatch();
    return submission;
}

void QueueRunner::ScheduleDispatch() {
    if (!dispatchPending_) {
        dispatchPending_ = true;
        QTimer::singleShot(0, this, &QueueRunner::Dispatch);
    }
}

void QueueRunner::Dispatch() {
    dispatchPending_ = false;
    if (stopping_) {
        return;
    }
    const qint64 now = clock_.MonotonicMs();
    qint64 wakeAt = -1;
    const auto wakeBy = [&wakeAt](qint64 at) {
        if (at >= 0 && (wakeAt < 0 || at < wakeAt)) {
            wakeAt = at;
        }
    };
    for (qsizetype i = 0; i < entries_.size();) {
        Entry& entry = entries_[i];
        if (entry.Modem >= 0) {
            ++i;
            continue;
        }
        if (entry.DueMs > now) {
            wakeBy(entry.DueMs);
            ++i;
            continue;
        }
        const ModemPool::Choice choice = pool_.Choose(entry.FailedOn);
        if (choice.What == ModemPool::Choice::NoneLeft) {
            End(i, PlannedOutcome{entry.Page.Label, PlannedOutcome::Kind::Refused});
            continue;
        }
        if (choice.What == ModemPool::Choice::Take) {
            Start(entry, choice.Index);
        } else {
            wakeBy(pool_.NextReturnMs());
        }
        ++i;
    }
    if (wakeAt >= 0) {
        wake_.start(int(std::clamp<qint64>(wakeAt - now, 0, qint64{24} * 60 * 60 * 1000)));
    } else {
        wake_.stop();
    }
}

void QueueRunner::Start(Entry& entry, qsizetype modem) {
    pool_.Take(modem);
    entry.Modem = modem;
    ++entry.Attempts;
    if (verbose_) {
        Tell(QStringLiteral("%1: Ruf über %2").arg(entry.Page.Label, pool_.Name(modem)));
    }
    callers_[size_t(modem)]->Start(entry.Page);
}

void QueueRunner::OnFinished(qsizetype modem, const PageCallResult& result) {
    pool_.Release(modem);
    const qsizetype at = EntryOn(modem);
    if (at < 0) {
        return;
    }
    Entry& entry = entries_[at];
    entry.Modem = -1;
    const QString& label = entry.Page.Label;
    if (result.ModemFailed) {
        // Not the page's fault: it keeps its place and its attempts.
        --entry.Attempts;
        pool_.LeaveOut(modem);
        entry.FailedOn.insert(modem);
        const QString why =
            !result.Problem.isEmpty() ? result.Problem : OutcomeTextFor(result.Outcome);
        const bool another = pool_.Choose(entry.FailedOn).What != ModemPool::Choice::NoneLeft;
        Tell(QStringLiteral("%1 bleibt 5 Minuten außen vor: %2 %3")
                 .arg(pool_.Name(modem), why,
                      another
                          ? QStringLiteral("Der Ruf an %1 geht an ein anderes Modem.").arg(label)
                          : QStringLiteral("Kein anderes Modem kann den Ruf an %1 senden.")
                                .arg(label)));
        if (!another && entry.Owner != nullptr) {
            emit entry.Owner->Problem(why);
        }
    } else if (stopping_ && result.Outcome == CallOutcome::Cancelled) {
        // Cut off by the end of the gateway, not by anyone who wanted it so: it stays queued.
    } else {
        if (!result.Problem.isEmpty() && entry.Owner != nullptr) {
            emit entry.Owner->Problem(result.Problem);
        }
        if (WorthRedialling(result.Outcome) && entry.Attempts < redial_.Attempts && !stopping_) {
            entry.DueMs = clock_.MonotonicMs() + qint64(std::max(redial_.WaitSeconds, 0)) * 1000;
            Tell(QStringLiteral("%1: %2, Wahlwiederholung in %3 s")
                     .arg(label, OutcomeTextFor(result.Outcome))
                     .arg(redial_.WaitSeconds));
        } else {
            PlannedOutcome outcome{label, PlannedOutcome::Kind::Called, result.Outcome,
                                   entry.Attempts};
            End(at, outcome);
        }
    }
    if (stopping_) {
        if (Running() == 0) {
            emit Stopped();
        }
        return;
    }
    ScheduleDispatch();
}

void QueueRunner::End(qsizetype entryIndex, const PlannedOutcome& outcome) {
    const Entry entry = entries_.takeAt(entryIndex);
    if (!queue_.Remove(entry.Page.Sequence)) {
        Tell(QStringLiteral(
                 "Der erledigte Ruf an %1 konnte nicht aus der Warteschlange genommen werden; er "
                 "geht beim nächsten Start noch einmal hinaus.")
                 .arg(entry.Page.Label));
    }
    Tell(QStringLiteral("%1: %2").arg(entry.Page.Label, outcome.Text()));
    emit PageDone(entry.Page, outcome);
    if (entry.Owner != nullptr) {
        entry.Owner->Settle(entry.Index, outcome);
    }
}

void QueueRunner::Stop() {
    if (stopping_) {
        return;
    }
    stopping_ = true;
    wake_.stop();
    bool running = false;
    for (const Entry& entry : entries_) {
        if (entry.Modem >= 0) {
            running = true;
            callers_[size_t(entry.Modem)]->Cancel();
        }
    }
    if (!running) {
        QTimer::singleShot(0, this, &QueueRunner::Stopped);
    }
}

}  // namespace rufblitz

#include "moc_queuerunner.cpp"
