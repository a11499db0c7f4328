// SPDX-License-Identifier: GPL-3.0-or-later
// Groups and redial: several calls through one plan, against the scripted modem in simulated
// time, with the log as the program leaves it.
#include <QCoreApplication>
#include <QTest>
#include <memory>

#include "common/programstate.h"
#include "storage/log.h"
#include "storage/settings.h"
#include "support/calldriver.h"
#include "support/recordbytes.h"
#include "support/scriptedport.h"
#include "support/testsupport.h"
#include "transmission/callplan.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

const QString Accepted = QStringLiteral("Funkruf wurde angenommen");
const QString Busy = QStringLiteral("Gegenstelle war besetzt!");

// Meier, Müller (Windows-1252 ü) and Anna Schulz, in this order on disk.
const QByteArray Book = RecipientSlotBytes("Meier", "1111111", "11", "1") +
                        RecipientSlotBytes("M\xFCller", "2222222", "22", "2") +
                        RecipientSlotBytes("Anna Schulz", "3333333", "33", "3");

// One "name: result" line per record; the fields are trimmed because they may carry the padding of
// their fixed width.
QStringList Names(const QList<LogRecord>& records) {
    QStringList out;
    for (const LogRecord& r : records) {
        out << r.Name.trimmed() + ": " + r.Result.trimmed();
    }
    return out;
}

// The same form as Names, but from what the plan returned, so that the outcomes and the log can be
// compared with the same strings.
QStringList Texts(const QList<PlannedOutcome>& outcomes) {
    QStringList out;
    for (const PlannedOutcome& o : outcomes) {
        out << o.Label + ": " + o.Text();
    }
    return out;
}

}  // namespace

// Each test starts from its own directory, state, clock and port. It scripts the modem's replies,
// runs a plan through Run, and then compares four traces of it: the returned outcomes, the port's
// events, the log on disk and the status texts.
class CallPlanTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void groupWithABusyMember();
    void memberMissingFromTheBook();
    void redialAfterBusy();
    void noRedialAfter_data();
    void noRedialAfter();
    void cancelDuringTheCountdown();
    void portThatCannotBeHadStopsTheRest();
    void exitStatus_data();
    void exitStatus();

  private:
    std::unique_ptr<TempProgramDir> dir_;
    std::unique_ptr<ProgramState> state_;
    std::unique_ptr<SimulatedTime> time_;
    std::unique_ptr<ScriptedPort> port_;
    // Collects over all calls of Run within one test; init empties it.
    QStringList statuses_;

    QList<PlannedOutcome> Run(const QList<PlannedCall>& calls,
                              const std::function<void(CallPlan&)>& during = {});
};

void CallPlanTest::init() {
    dir_ = std::make_unique<TempProgramDir>();
    dir_->Write("EMPFANG.RBX", Book);
    state_ = std::make_unique<ProgramState>();
    state_->Paths.ProgramDirectory = dir_->Path();
    QVERIFY(LoadSettings(state_->Paths.IniPath(), state_->Settings));
    time_ = std::make_unique<SimulatedTime>(*state_);
    port_ = std::make_unique<ScriptedPort>(time_->clock);
    statuses_.clear();
}

void CallPlanTest::cleanup() {
    // The port goes first because it holds references to the clock and pump, which the state owns.
    port_.reset();
    time_.reset();
    state_.reset();
    dir_.reset();
}

QList<PlannedOutcome> CallPlanTest::Run(const QList<PlannedCall>& calls,
                                        const std::function<void(CallPlan&)>& during) {
    CallPlan plan(*state_->Adapters.Clock, *port_);
    connect(&plan, &CallPlan::StatusChanged, this, [this](const QString& s) { statuses_ << s; });
    if (during) {
        during(plan);
    }
    return RunToEnd(plan, calls, CallSetupFor(*state_), time_->clock);
}

// The second member's line is busy: the third is still called, in the group's order, and each
// call is one record.
void CallPlanTest::groupWithABusyMember() {
    port_->OnCommand("ATDT016812222222;", {{50, "ATDT016812222222;\r"}, {1000, "\r\nBUSY\r\n"}});
    const RecipientGroup group{"Bereitschaft", {"Meier", "müller", "Anna Schulz"}};
    const QList<PlannedOutcome> outcomes = Run(CallsForGroup(group, state_->Paths.BookPath()));

    QCOMPARE(Texts(outcomes),
             (QStringList{"Meier: " + Accepted, "Müller: " + Busy, "Anna Schulz: " + Accepted}));
    QCOMPARE(port_->Dials(),
             (QStringList{"ATDT016811111111;", "ATDT016812222222;", "ATDT016813333333;"}));
    QVERIFY(port_->Writes().contains("ATDT11#;\r"));  // each member's stored message
    QVERIFY(port_->Writes().contains("ATDT33#;\r"));
    QCOMPARE(Names(ReadLog(state_->Paths.LogPath())),
             (QStringList{"Meier: " + Accepted, "Müller: " + Busy, "Anna Schulz: " + Accepted}));
    QCOMPARE(ExitStatusFor(outcomes), 1);
    QVERIFY(statuses_.contains("Meier (1 von 3): Modem wird initialisiert"));
    QVERIFY(statuses_.contains("Müller (2 von 3): Verbindungsaufbau - Empfänger"));
    QVERIFY(statuses_.contains("Anna Schulz (3 von 3): Verbindungsabbau"));
}

void CallPlanTest::memberMissingFromTheBook() {
    const RecipientGroup group{"Nacht", {"Huber", "Anna Schulz"}};
    const QList<PlannedOutcome> outcomes =
        Run(CallsForGroup(group, state_->Paths.BookPath(), QStringLiteral("777")));
    QCOMPARE(Texts(outcomes), (QStringList{"Huber: nicht im Empfängerbuch, nicht gesendet",
                                           "Anna Schulz: " + Accepted}));
    QCOMPARE(port_->Dials(), QStringList{"ATDT016813333333;"});
    QVERIFY(port_->Writes().contains("ATDT777#;\r"));  // the typed message, not the stored one
    QCOMPARE(Names(ReadLog(state_->Paths.LogPath())), QStringList{"Anna Schulz: " + Accepted});
    QCOMPARE(ExitStatusFor(outcomes), 1);

    // A group whose only member left the book sends nothing.
    port_->Events.clear();
    const QList<PlannedOutcome> none =
        Run(CallsForGroup({"Leer", {"Huber"}}, state_->Paths.BookPath()));
    QCOMPARE(ExitStatusFor(none), 2);
    QVERIFY(port_->Writes().isEmpty());
}

// Busy once, then through: two records, the second dial a whole wait after the first failure.
void CallPlanTest::redialAfterBusy() {
    state_->Settings.Wahlversuche = 3;
    state_->Settings.Wahlabstand = 60;
    port_->OnCommand("ATDT0", {{50, "ATDT016811111111;\r"}, {1000, "\r\nBUSY\r\n"}});
    const RecipientGroup one{"x", {"Meier"}};
    const QList<PlannedOutcome> outcomes = Run(CallsForGroup(one, state_->Paths.BookPath()));

    QCOMPARE(Texts(outcomes), QStringList{"Meier: " + Accepted});
    QCOMPARE(outcomes[0].Attempts, 2);
    QCOMPARE(Names(ReadLog(state_->Paths.LogPath())),
             (QStringList{"Meier: " + Busy, "Meier: " + Accepted}));
    const QStringList writes = port_->Writes();
    const int firstDial = int(writes.indexOf("ATDT016811111111;\r"));
    const int secondDial = int(writes.lastIndexOf("ATDT016811111111;\r"));
    QVERIFY(firstDial >= 0 && secondDial > firstDial);
    // The port is closed after the busy line; the wait starts then, the next attempt resets the
    // modem first (ATZ), 60 s later.
    const qint64 busyAt = port_->WriteTime(firstDial) + 1050;
    const qint64 resetAt = port_->WriteTime(int(writes.lastIndexOf("ATZ\r")));
    QVERIFY2(resetAt - busyAt >= 60000 && resetAt - busyAt < 60000 + 200,
             qPrintable(QString::number(resetAt - busyAt)));
    // One status a second, counting down.
    const qsizetype first = statuses_.indexOf("Wahlwiederholung in 60 s");
    QVERIFY(first >= 0);
    QCOMPARE(statuses_.mid(first, 60).last(), QStringLiteral("Wahlwiederholung in 1 s"));
    QCOMPARE(statuses_.at(first + 60), QStringLiteral("Modem wird initialisiert"));
    QCOMPARE(ExitStatusFor(outcomes), 0);
}

// Two reasons for a single dial: a result that is not worth repeating, and a busy line with no
// attempts left.
void CallPlanTest::noRedialAfter_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("records");
    QTest::newRow("ERROR") << "\r\nERROR\r\n"
                           << "Fehler: Modem berichtete Fehler!" << 1;
    QTest::newRow("busy, one attempt only") << "\r\nBUSY\r\n" << Busy << 1;
}

void CallPlanTest::noRedialAfter() {
    QFETCH(QString, reply);
    QFETCH(QString, expected);
    QFETCH(int, records);
    state_->Settings.Wahlversuche = QTest::currentDataTag() == QLatin1String("ERROR") ? 5 : 1;
    port_->OnCommand("ATDT0", {{50, "ATDT016811111111;\r"}, {1000, reply}});
    const QList<PlannedOutcome> outcomes =
        Run(CallsForGroup({"x", {"Meier"}}, state_->Paths.BookPath()));
    QCOMPARE(outcomes[0].Text(), expected);
    QCOMPARE(ReadLog(state_->Paths.LogPath()).size(), records);
    QCOMPARE(port_->Dials().size(), 1);
    QVERIFY(!statuses_.join('\n').contains("Wahlwiederholung"));
}

// Cancel while the countdown runs: no further attempt, no further member; the outcome is the
// last attempt's.
void CallPlanTest::cancelDuringTheCountdown() {
    state_->Settings.Wahlversuche = 2;
    state_->Settings.Wahlabstand = 60;
    port_->OnCommand("ATDT0", {{50, "ATDT016811111111;\r"}, {1000, "\r\nBUSY\r\n"}});
    const QList<PlannedOutcome> outcomes =
        Run(CallsForGroup({"g", {"Meier", "Anna Schulz"}}, state_->Paths.BookPath()),
            [&](CallPlan& plan) {
                connect(&plan, &CallPlan::StatusChanged, &plan, [&plan](const QString& s) {
                    if (s.endsWith("Wahlwiederholung in 30 s")) {
                        plan.Cancel();
                    }
                });
            });
    QCOMPARE(Texts(outcomes),
             (QStringList{"Meier: " + Busy, "Anna Schulz: nicht gesendet (abgebrochen)"}));
    QCOMPARE(port_->Dials().size(), 1);
    QCOMPARE(Names(ReadLog(state_->Paths.LogPath())), QStringList{"Meier: " + Busy});
    QVERIFY(!statuses_.contains("Meier (1 von 2): Wahlwiederholung in 29 s"));
    QCOMPARE(ExitStatusFor(outcomes), 1);
}

void CallPlanTest::portThatCannotBeHadStopsTheRest() {
    state_->Settings.Wahlversuche = 3;
    port_->SetOpenResult(OpenResult::DeviceUnavailable);
    QStringList problems;
    const QList<PlannedOutcome> outcomes =
        Run(CallsForGroup({"g", {"Meier", "Anna Schulz"}}, state_->Paths.BookPath()),
            [&](CallPlan& plan) {
                connect(&plan, &CallPlan::Problem, &plan,
                        [&problems](const QString& p) { problems << p; });
            });
    QCOMPARE(Texts(outcomes),
             (QStringList{"Meier: nicht gesendet", "Anna Schulz: nicht gesendet"}));
    QCOMPARE(problems,
             QStringList{"Der COM-Port kann nicht geöffnet werden! Prüfen Sie den Anschluß!"});
    QVERIFY(port_->Writes().isEmpty());
    QVERIFY(ReadLog(state_->Paths.LogPath()).isEmpty());
    QCOMPARE(ExitStatusFor(outcomes), 2);
}

// The rule behind the rows: 0 when there is at least one outcome and all are accepted, 2 when
// nobody was called, and 1 for the rest.
void CallPlanTest::exitStatus_data() {
    using K = PlannedOutcome::Kind;
    QTest::addColumn<QList<PlannedOutcome>>("outcomes");
    QTest::addColumn<int>("status");
    const PlannedOutcome accepted{"a", K::Called, CallOutcome::Accepted, 1};
    const PlannedOutcome busy{"b", K::Called, CallOutcome::Busy, 1};
    // Refused and missing entries give no call result or attempt count, as no call took place.
    const PlannedOutcome refused{"c", K::Refused};
    const PlannedOutcome missing{"d", K::NotInBook};
    QTest::newRow("one accepted") << QList<PlannedOutcome>{accepted} << 0;
    QTest::newRow("all accepted") << QList<PlannedOutcome>{accepted, accepted} << 0;
    QTest::newRow("one busy") << QList<PlannedOutcome>{accepted, busy} << 1;
    QTest::newRow("busy alone") << QList<PlannedOutcome>{busy} << 1;
    // A cancelled call still has the kind Called, so it gives 1 even when it stands alone.
    QTest::newRow("cancelled") << QList<PlannedOutcome>{{"e", K::Called, CallOutcome::Cancelled, 1}}
                               << 1;
    QTest::newRow("one missing") << QList<PlannedOutcome>{accepted, missing} << 1;
    QTest::newRow("nothing sent") << QList<PlannedOutcome>{refused, missing} << 2;
    // An empty list must not pass as "all accepted".
    QTest::newRow("empty group") << QList<PlannedOutcome>{} << 2;
}

void CallPlanTest::exitStatus() {
    QFETCH(QList<PlannedOutcome>, outcomes);
    QFETCH(int, status);
    QCOMPARE(ExitStatusFor(outcomes), status);
}

// Needs no display, yet creates a QCoreApplication, whose pending events the simulated pump runs
// in each pass.
QTEST_GUILESS_MAIN(CallPlanTest)
#include "tst_callplan.moc"
