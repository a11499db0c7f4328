// SPDX-License-Identifier: GPL-3.0-or-later
// The queue runner and the modem pool with modems that the test ends by hand, on a queue folder
// of the test's own: order, several modems at once, a modem left out, redial, the end.

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <functional>

#include "gateway/queuerunner.h"
#include "support/fakepagecaller.h"
#include "support/simulatedtime.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

QueuedPage Page(const QString& label, const QString& number = "1234567") {
    QueuedPage page;
    page.Label = label;
    page.Number = number;
    page.Message = "112";
    page.RecipientName = label;
    page.Origin = "Test";
    return page;
}

QList<QueuedPage> Pages(const QStringList& labels) {
    QList<QueuedPage> pages;
    for (const QString& label : labels) {
        pages << Page(label);
    }
    return pages;
}

// A runner on a fresh queue folder with fake modems.
struct Rig {
    // `realTime`: on the system's clock, for waits the runner's own timer must end.
    explicit Rig(QList<int> ports = {2}, RedialRule redial = {1, 0}, bool realTime = false)
        : queue(dir.Path()) {
        QList<QueuedPage> none;
        QStringList problems;
        queue.Load(&none, &problems);
        const Clock& used = realTime ? static_cast<const Clock&>(systemClock) : clock;
        runner = std::make_unique<QueueRunner>(queue, ports, bank.Factory(), used, redial,
                                               [this](const QString& line) { told << line; });
    }
    // The page files in the queue folder.
    QStringList Files() const {
        return QDir(queue.Folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    Submission* Submit(const QStringList& labels) {
        QString refusal;
        Submission* submission = runner->Submit(Pages(labels), &refusal);
        lastRefusal = refusal;
        return submission;
    }
    // Lets the runner go on until `done` holds: a fixed wait is too short on a busy machine.
    bool Settle(const std::function<bool()>& done) { return WaitFor(done, 5000); }
    // Until `count` calls have started.
    bool SettleCalls(qsizetype count) {
        return Settle([this, count] { return bank.Calls().size() >= count; });
    }

    TempProgramDir dir;
    SimulatedClock clock;
    SystemClock systemClock;
    FakeModemBank bank;
    PageQueue queue;
    std::unique_ptr<QueueRunner> runner;
    QStringList told;
    QString lastRefusal;
};

}  // namespace

class TestQueueRunner : public QObject {
    Q_OBJECT

  private slots:
    // One modem: the pages go out one after the other in their order; a page's file is on the
    // disk before anyone is told it is queued, and goes once its outcome is known.
    void inOrderThroughOneModem() {
        Rig rig;
        Submission* submission = rig.Submit({"A", "B", "C"});
        QVERIFY(submission);
        QCOMPARE(rig.Files(), QStringList({"0000000001.RUF", "0000000002.RUF", "0000000003.RUF"}));
        QSignalSpy finished(submission, &Submission::Finished);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(rig.Settle([&] { return rig.bank.Running() == QList<int>{i}; }));
            QCOMPARE(rig.bank.Running(), QList<int>{i});
            rig.bank.Finish(i, FakeModemBank::Accepted());
            QVERIFY(rig.Settle([&] { return rig.Files().size() == 2 - i; }));
            QCOMPARE(rig.Files().size(), 2 - i);
        }
        QCOMPARE(rig.bank.Labels(), QStringList({"A", "B", "C"}));
        QCOMPARE(finished.count(), 1);
        QVERIFY(rig.told.contains("A: Funkruf wurde angenommen"));
    }

    // Two modems call at once, each page on the next free one, the order kept.
    void twoModemsShareTheQueue() {
        Rig rig({2, 3});
        Submission* submission = rig.Submit({"A", "B", "C", "D"});
        QVERIFY(submission);
        QSignalSpy finished(submission, &Submission::Finished);
        QVERIFY(rig.SettleCalls(2));
        QCOMPARE(rig.bank.Running(), QList<int>({0, 1}));
        QCOMPARE(rig.bank.Calls()[0].Com, 2);
        QCOMPARE(rig.bank.Calls()[1].Com, 3);
        rig.bank.Finish(1, FakeModemBank::Accepted());
        QVERIFY(rig.SettleCalls(3));
        QCOMPARE(rig.bank.Calls()[2].Page.Label, QString("C"));
        QCOMPARE(rig.bank.Calls()[2].Com, 3);
        rig.bank.Finish(0, FakeModemBank::Ended(CallOutcome::NoDialtone));
        rig.bank.Finish(2, FakeModemBank::Accepted());
        QVERIFY(rig.SettleCalls(4));
        rig.bank.Finish(3, FakeModemBank::Accepted());
        QVERIFY(finished.wait(1000));
        const QList<PlannedOutcome> outcomes = submission->Outcomes();
        QCOMPARE(outcomes.size(), 4);
        QCOMPARE(outcomes[0].Outcome, CallOutcome::NoDialtone);
        QVERIFY(outcomes[1].Accepted() && outcomes[2].Accepted() && outcomes[3].Accepted());
        QCOMPARE(rig.Files(), QStringList());
    }

    // A modem that fails before the dial is left out for five minutes: its page goes to the
    // other modem, and so do the pages after it, until the five minutes are over.
    void failedModemIsLeftOut() {
        Rig rig({2, 3});
        QVERIFY(rig.Submit({"A"}));
        QVERIFY(rig.SettleCalls(1));
        QCOMPARE(rig.bank.Calls()[0].Com, 2);
        rig.bank.Finish(0, FakeModemBank::ModemFailed("Der COM-Port kann nicht geöffnet werden!"));
        QVERIFY(rig.SettleCalls(2));
        QCOMPARE(rig.bank.Calls().size(), 2);
        QCOMPARE(rig.bank.Calls()[1].Com, 3);
        QCOMPARE(rig.bank.Calls()[1].Page.Label, QString("A"));
        QVERIFY2(rig.told.filter("COM2 bleibt 5 Minuten außen vor").size() == 1,
                 qPrintable(rig.told.join('\n')));
        rig.bank.Finish(1, FakeModemBank::Accepted());
        QVERIFY(rig.Settle([&] { return rig.Files().isEmpty(); }));

        // COM2 is free and next in turn, but out: B goes to COM3.
        QVERIFY(rig.Submit({"B"}));
        QVERIFY(rig.SettleCalls(3));
        QCOMPARE(rig.bank.Calls()[2].Com, 3);
        rig.bank.Finish(2, FakeModemBank::Accepted());
        QVERIFY(rig.Settle([&] { return rig.Files().isEmpty(); }));

        rig.clock.Advance(5 * 60 * 1000);
        QVERIFY(rig.Submit({"C"}));
        QVERIFY(rig.SettleCalls(4));
        QCOMPARE(rig.bank.Calls()[3].Com, 2);
    }

    // With no other modem, a modem that fails leaves the page unsent (as the command line
    // refuses a port it cannot have); the next page tries it again.
    void pageFailsWhenEveryModemFailed() {
        Rig rig({2, 3});
        Submission* submission = rig.Submit({"A"});
        QSignalSpy problems(submission, &Submission::Problem);
        QSignalSpy finished(submission, &Submission::Finished);
        QVERIFY(rig.SettleCalls(1));
        rig.bank.Finish(0, FakeModemBank::ModemFailed("kaputt 2"));
        QVERIFY(rig.SettleCalls(2));
        rig.bank.Finish(1, FakeModemBank::ModemFailed("kaputt 3"));
        QVERIFY(finished.wait(1000));
        QCOMPARE(submission->Outcomes().front().What, PlannedOutcome::Kind::Refused);
        QCOMPARE(problems.count(), 1);
        QCOMPARE(problems.front().front().toString(), QString("kaputt 3"));
        QCOMPARE(rig.Files(), QStringList());

        QVERIFY(rig.Submit({"B"}));
        QVERIFY(rig.SettleCalls(3));
        QCOMPARE(rig.bank.Calls().size(), 3);
        QCOMPARE(rig.bank.Calls()[2].Page.Label, QString("B"));
    }

    // A busy line is dialled again after the wait of [SCALL]; meanwhile the modem serves the
    // page behind it.
    void redialAfterTheWait() {
        Rig rig({2}, {2, 1}, true);
        Submission* submission = rig.Submit({"A", "B"});
        QSignalSpy finished(submission, &Submission::Finished);
        QVERIFY(rig.SettleCalls(1));
        rig.bank.Finish(0, FakeModemBank::Ended(CallOutcome::Busy));
        QVERIFY(rig.SettleCalls(2));
        QCOMPARE(rig.bank.Calls()[1].Page.Label, QString("B"));
        rig.bank.Finish(1, FakeModemBank::Accepted());
        QVERIFY(rig.Settle([&] { return rig.told.contains("B: Funkruf wurde angenommen"); }));
        QCOMPARE(rig.bank.Calls().size(), 2);
        QVERIFY(WaitFor([&] { return rig.bank.Calls().size() == 3; }, 5000));
        QCOMPARE(rig.bank.Calls()[2].Page.Label, QString("A"));
        rig.bank.Finish(2, FakeModemBank::Ended(CallOutcome::Busy));
        QVERIFY(finished.wait(1000));
        QCOMPARE(submission->Outcomes()[0].Attempts, 2);
        QCOMPARE(submission->Outcomes()[0].Outcome, CallOutcome::Busy);
        QVERIFY(rig.told.contains("A: Gegenstelle war besetzt!, Wahlwiederholung in 1 s"));
    }

    // The pages an earlier run left go first, in their order; the end cancels the call in
    // progress and keeps its page.
    void restoredPagesAndTheEnd() {
        TempProgramDir dir;
        {
            PageQueue earlier(dir.Path());
            QList<QueuedPage> none;
            QStringList problems;
            QVERIFY(earlier.Load(&none, &problems));
            QList<QueuedPage> pages = Pages({"X", "Y"});
            QVERIFY(earlier.Add(pages));
        }
        SimulatedClock clock;
        FakeModemBank bank;
        PageQueue queue(dir.Path());
        QList<QueuedPage> waiting;
        QStringList problems;
        QVERIFY(queue.Load(&waiting, &problems));
        QueueRunner runner(queue, {2}, bank.Factory(), clock, {1, 0}, {});
        runner.Restore(waiting);
        QString refusal;
        QVERIFY(runner.Submit(Pages({"Z"}), &refusal));
        QVERIFY(WaitFor([&] { return bank.Calls().size() == 1; }, 5000));
        QCOMPARE(bank.Labels(), QStringList{"X"});
        QSignalSpy stopped(&runner, &QueueRunner::Stopped);
        runner.Stop();
        QVERIFY(stopped.wait(1000));
        QVERIFY(bank.Calls()[0].Cancelled);
        QCOMPARE(runner.Count(), 3);
        QCOMPARE(QDir(queue.Folder()).entryList(QDir::Files).size(), 3);
        QVERIFY(!runner.Submit(Pages({"W"}), &refusal));
    }

    // Bounds and refusals: 1000 pages queued at most; a page no modem may dial is answered at
    // once; a queue that cannot be written takes nothing.
    void refusals() {
        Rig rig;
        QList<QueuedPage> many;
        for (int i = 0; i < PageQueueCapacity; ++i) {
            many << Page(QString::number(i));
        }
        QString refusal;
        QVERIFY(rig.runner->Submit(many, &refusal));
        QCOMPARE(rig.runner->Count(), PageQueueCapacity);
        QVERIFY(!rig.Submit({"one too many"}));
        QVERIFY(rig.lastRefusal.startsWith("Die Warteschlange ist voll"));

        Rig other;
        Submission* submission = other.runner->Submit({Page("Steuer", "12\r3")}, &refusal);
        QVERIFY(submission);
        QSignalSpy problem(submission, &Submission::Problem);
        QVERIFY(QSignalSpy(submission, &Submission::Finished).wait(1000));
        QCOMPARE(problem.front().front().toString(),
                 QString("Die Rufnummer enthält ein Steuerzeichen! Der Ruf wird nicht gesendet."));
        QCOMPARE(other.bank.Calls().size(), 0);

        QVERIFY(QDir(other.queue.Folder()).removeRecursively());
        QVERIFY(MakeFile(other.queue.Folder()));
        QVERIFY(!other.Submit({"A", "B"}));
        QVERIFY(other.lastRefusal.startsWith("Die Rufe konnten nicht in die Warteschlange"));
        QCOMPARE(other.runner->Count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestQueueRunner)
#include "tst_queuerunner.moc"
