// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "gateway/modempool.h"
#include "gateway/pagecaller.h"
#include "storage/pagequeue.h"
#include "transmission/callplan.h"

namespace rufblitz {

class Clock;

// The pages one client handed over together, until each has its outcome.
class Submission : public QObject {
    Q_OBJECT
  public:
    explicit Submission(qsizetype pages, QObject* parent = nullptr);

    // One per page, in the order they were submitted; NotCalled until a page has its outcome.
    const QList<PlannedOutcome>& Outcomes() const { return outcomes_; }
    bool Done() const { return left_ == 0; }

  signals:
    // A step of the call of its page `index` ("Modem wird initialisiert").
    void StatusChanged(qsizetype index, const QString& status);
    // Something the command line would have said about one of its calls.
    void Problem(const QString& message);
    // Every page has its outcome.
    void Finished();

  private:
    friend class QueueRunner;
    void Settle(qsizetype index, const PlannedOutcome& outcome);

    QList<PlannedOutcome> outcomes_;
    qsizetype left_ = 0;
};

// A count of pages as the gateway says it: "1 Ruf", "2 Rufe".
QString Rufe(qsizetype count);

// The redial rules of [SCALL].
struct RedialRule {
    int Attempts = 1;     // calls at most, for a busy or unanswered line
    int WaitSeconds = 0;  // between them
};

// Calls the queue's pages through the modem pool in the order they were queued, each page on the
// next free modem, several at once with several modems. A page is removed from the queue only
// when its outcome is known. A busy or unanswered line is dialled again after the redial wait,
// and meanwhile the modem serves the pages behind it. A modem that fails before the dial is left
// out for five minutes and the page goes to another; once it has failed on every modem, it is
// not sent.
class QueueRunner : public QObject {
    Q_OBJECT
  public:
    // `tell` gets one line for each event ("Meier: Funkruf wurde angenommen (COM2)"); with
    // `verbose`, each call's steps too. `maxCalls`: how many modems may call at once.
    QueueRunner(PageQueue& queue, const QList<int>& ports, const PageCallerFactory& makeCaller,
                const Clock& clock, RedialRule redial, std::function<void(const QString&)> tell,
                bool verbose = false, int maxCalls = 64, QObject* parent = nullptr);
    ~QueueRunner() override;

    // The pages an earlier run left in the queue: they go first, in their order.
    void Restore(const QList<QueuedPage>& pages);

    // Queues `pages` (written to the disk before this returns) and calls them. The submission
    // reports their outcomes and is deleted some time after Finished. Nothing with `refusal`
    // when the queue cannot take them all: then none is queued.
    Submission* Submit(QList<QueuedPage> pages, QString* refusal);

    // Pages without an outcome yet.
    qsizetype Count() const { return entries_.size(); }
    // The calls now running.
    int Running() const;

    // Cancels the calls in progress, as the window's cancel does, and starts no more; their pages
    // stay queued for the next run. Stopped comes once no call runs any more.
    void Stop();

  signals:
    void Stopped();
    // A page has its outcome (for watchers such as a benchmark).
    void PageDone(const QueuedPage& page, const PlannedOutcome& outcome);

  private:
    struct Entry {
        QueuedPage Page;
        int Attempts = 0;
        qint64 DueMs = 0;
        QSet<qsizetype> FailedOn;  // modems that failed before the dial for this page
        qsizetype Modem = -1;      // calling through this modem, or none
        QPointer<Submission> Owner;
        qsizetype Index = 0;  // in the owner's outcomes
    };

    void ScheduleDispatch();
    void Dispatch();
    void Start(Entry& entry, qsizetype modem);
    void OnFinished(qsizetype modem, const PageCallResult& result);
    void End(qsizetype entryIndex, const PlannedOutcome& outcome);
    qsizetype EntryOn(qsizetype modem) const;
    void Tell(const QString& text) const;

    PageQueue& queue_;
    ModemPool pool_;
    std::vector<std::unique_ptr<PageCaller>> callers_;
    const Clock& clock_;
    RedialRule redial_;
    std::function<void(const QString&)> tell_;
    bool verbose_;
    QList<Entry> entries_;
    QTimer wake_;
    bool dispatchPending_ = false;
    bool stopping_ = false;
};

}  // namespace rufblitz
