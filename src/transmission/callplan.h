// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "common/calloutcome.h"
#include "storage/groups.h"
#include "transmission/callsequence.h"

namespace rufblitz {

class Clock;
class SerialPort;
class WakeUp;

// How one planned call ended.
struct PlannedOutcome {
    enum class Kind {
        Called,     // reached the modem dialogue (every attempt is logged); see Outcome
        Refused,    // stopped before the modem dialogue: nothing was sent
        NotInBook,  // a group member the book no longer has
        NotCalled,  // the user cancelled before its turn
        // Last: the numbers before it travel between the command line and the gateway.
        NoNumber,  // a group member the book holds without a pager number
    };
    QString Label;
    Kind What = Kind::NotCalled;
    CallOutcome Outcome = CallOutcome::Ok;  // the last attempt's, for Called
    int Attempts = 0;

    bool Accepted() const { return What == Kind::Called && Outcome == CallOutcome::Accepted; }
    // "Funkruf wurde angenommen", "nicht im Empfängerbuch", ...
    QString Text() const;
    // "Meier: Funkruf wurde angenommen", a member's line in a group's report.
    QString Line() const { return Label + QStringLiteral(": ") + Text(); }
};

// One call of a plan: whom it goes to and what it sends. A member of a group that left the book,
// or that the book holds without a number, has no request; it is reported and not called.
struct PlannedCall {
    QString Label;  // the recipient's name, as the status line and the outcome lines say it
    std::optional<CallRequest> Request;
    // How it ends when it has no request.
    PlannedOutcome::Kind WithoutRequest = PlannedOutcome::Kind::NotInBook;
};

// What the status line says before each step of call `index` of `calls`, "Meier (1 von 3): "
// for a group, nothing for one call.
QString CallStatusPrefix(const QList<PlannedCall>& calls, qsizetype index);

// Dial again after these outcomes: the line or the network may be free a minute later.
bool WorthRedialling(CallOutcome outcome);

// The calls for a group: each member once, in the group's order, with its stored number and
// message (or `message` when given: the main window sends what was typed), looked up in the book
// at `bookPath` by whole name without regard to case.
QList<PlannedCall> CallsForGroup(const RecipientGroup& group, const QString& bookPath,
                                 const std::optional<QString>& message = std::nullopt);
// What the user is told when CallsForGroup finds nobody to call.
QString EmptyGroupText(const QString& groupName);

// Runs calls one after the other through one CallSequence, each with up to
// Settings::Wahlversuche attempts when the line was busy or did not answer, with a countdown of
// Wahlabstand seconds between attempts. Start returns at once; Finished tells how each call
// ended. Cancel and Stop end the call that runs, a countdown, and every call still to come; a
// call refused before the modem dialogue (the port cannot be had) stops the calls after it.
class CallPlan final : public QObject {
    Q_OBJECT
  public:
    CallPlan(Clock& clock, SerialPort& port, QObject* parent = nullptr);
    ~CallPlan() override;

    // Nothing happens while a plan runs. Finished follows from the event loop.
    void Start(const QList<PlannedCall>& calls, const CallSetup& setup);
    bool IsRunning() const { return running_; }
    // The window's cancel (CallSequence::Cancel for the call that runs).
    void Cancel();
    // As Cancel, but the call that runs stops now (CallSequence::Stop), a pause too.
    void Stop();

    const CallSequence& Sequence() const { return sequence_; }

  signals:
    // The status line: the step of the call that runs, with "Meier (1 von 3): " before it when
    // the plan has more than one call, or the countdown to the next attempt.
    void StatusChanged(const QString& status);
    // An attempt begins, and with it a modem dialogue; it is over at ModemDialogueEnded (the
    // animation rests between them).
    void AttemptStarted();
    void ModemDialogueEnded();
    void Problem(const QString& message);
    void Finished(const QList<rufblitz::PlannedOutcome>& outcomes);

  private:
    // Cancel (`now` false) or Stop: the call that runs, a countdown and every call to come.
    void EndCalls(bool now);
    // Goes through the calls from the one at index_ on: those that need no attempt are decided
    // at once, the next that does is started.
    void NextCall();
    void StartAttempt();
    void AttemptEnded(const CallResult& result);
    // The wait before the next attempt: a status a second, ended by the time or a cancel.
    void CountDown();
    void CallDone();
    void ShowStatus(const QString& status);

    CallSequence sequence_;
    Clock& clock_;
    std::unique_ptr<WakeUp> countdown_;
    QList<PlannedCall> calls_;
    CallSetup setup_;
    QList<PlannedOutcome> outcomes_;
    qsizetype index_ = 0;
    PlannedOutcome current_;
    int attempt_ = 0;
    int attempts_ = 1;
    qint64 countdownStartMs_ = 0;
    qint64 countdownMs_ = 0;
    qint64 shownSeconds_ = -1;
    QString prefix_;
    QString lastStatus_;
    bool running_ = false;
    bool countingDown_ = false;
    bool refused_ = false;
    bool cancelled_ = false;
};

// The exit status of a command-line start whose plan ended so: 0 when every page was accepted,
// 1 when a call was made and any member was not paged, 2 when nothing was sent.
int ExitStatusFor(const QList<PlannedOutcome>& outcomes);

}  // namespace rufblitz
