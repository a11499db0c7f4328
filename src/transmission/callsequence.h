// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "common/calloutcome.h"
#include "common/fixedpauses.h"
#include "storage/log.h"
#include "storage/settings.h"
#include "transmission/calltrace.h"
#include "transmission/modemreplies.h"

namespace rufblitz {

class Clock;
class SerialPort;
class WakeUp;
struct ProgramState;

// A page to one pager. The texts are as the user or the book gave them; the call trims the
// message itself.
struct PageRequest {
    QString Number;
    QString Message;
    // The log names the call by its number (a number given on the command line) instead of
    // `RecipientName`.
    bool NumberAsName = false;
    QString RecipientName;
};

// A re-registration of the user's own pager to another postal area. The password is sent as
// touch tones and nowhere else: not logged, not shown, not kept after the call.
struct ReRegistrationRequest {
    QString OwnNumber;
    QString Password;
    QString PostalCode;
};

using CallRequest = std::variant<PageRequest, ReRegistrationRequest>;

// What a call takes from the program around it, copied when it starts: the settings (another
// modem's call may run with another Port), where the log and the trace go, the pauses.
struct CallSetup {
    rufblitz::Settings Settings;
    QString ProgramDirectory;
    FixedPauses Pauses;
};

// The setup of the program's own calls: its settings, its directory, the pauses.
CallSetup CallSetupFor(const ProgramState& state);

// How a call ended for its caller.
struct CallResult {
    // The call reached the modem dialogue; it is then logged (one record per attempt). A call
    // refused before (a port setting, an unavailable port, a control character) sends nothing.
    bool Attempted = false;
    CallOutcome Outcome = CallOutcome::Ok;
};

// One call through the modem, without any widget: the page sequence (reset, dial, the network's
// prompt, touch-tone log-in, message, hang-up) or the re-registration sequence, each a table of
// steps run top to bottom (PageSteps, ReRegistrationSteps). Start returns at once; the call then
// runs on the event loop, woken by the port's bytes and by wake-ups of `clock`, and ends with
// Finished. Several may run side by side, each on its own port. Every call leaves its modem
// dialogue in the program directory (see CallTrace) and its record in the log: written as
// interrupted when the modem dialogue begins, replaced by the outcome at its end.
class CallSequence final : public QObject {
    Q_OBJECT
  public:
    CallSequence(Clock& clock, SerialPort& port, QObject* parent = nullptr);
    ~CallSequence() override;

    // Starts a call; nothing happens while one runs. Finished follows from the event loop, also
    // for a call refused at once.
    void Start(const CallRequest& request, const CallSetup& setup);
    bool IsRunning() const { return running_; }
    // The window's cancel: the call stops at its next reply wait; a pause in progress runs to
    // its end first, and the next step's command is still written.
    void Cancel();
    // The program is asked to end: a reply wait ends at once and closes the port, which drops
    // DTR; a pause ends at once and the modem, which then listens for commands, is told ATH0
    // first. The call is logged as cancelled.
    void Stop();

    // How this object's last call ended, as OutcomeText names it; none before the first
    // outcome with a text. A call refused before the modem dialogue leaves it as it was.
    std::optional<CallOutcome> LastOutcome() const { return outcome_; }
    // CancelRequested of the call that runs (or ran last).
    bool CancelRequested() const { return wait_.CancelRequested(); }
    // What the modem sent during the last reply wait.
    const QString& ResponseBuffer() const { return wait_.ResponseBuffer(); }

    // One row of a sequence: the status line's text, the command (none: a status only) and the
    // seconds its OK may take, the pauses after it, and whether it carries the password.
    struct Step {
        QString Status;
        QString Command;
        int LimitSeconds = 0;
        QList<double> PausesAfter;
        bool Secret = false;
    };
    static QList<Step> PageSteps(const Settings& settings, const FixedPauses& pauses,
                                 const QString& number, const QString& message);
    static QList<Step> ReRegistrationSteps(const Settings& settings, const FixedPauses& pauses,
                                           const QString& ownNumber, const QString& password,
                                           const QString& postalCode);

  signals:
    // The step now running, as the status line shows it ("Modem wird initialisiert", ...).
    void StatusChanged(const QString& status);
    // The modem dialogue is over (a step failed or the last one answered): the animation stops.
    void ModemDialogueEnded();
    // Something the user must be told (a stop message): a rejected port setting, an unavailable
    // port, a control character in a command, a record the log could not take. Only while no
    // part of the call waits, so a message box may show it modally; Finished comes after.
    void Problem(const QString& message);
    void Finished(const rufblitz::CallResult& result);

  private:
    enum class Phase { Idle, Reply, Pause, HangUp };

    bool ConfigurePort();
    bool OpenPort();
    bool CommandTextsAreClean(const QList<std::pair<QString, QString>>& texts);
    // Ends the call before the modem dialogue: the user is told `message`.
    void Refuse(const QString& message);
    void ShowStatus(const QString& status);
    void RunStep(qsizetype index);
    void StepAnswered(CallOutcome outcome);
    void NextPause();
    void PauseOver();
    // After Stop between two steps: ATH0, and a short wait for the modem's reply.
    void HangUpAfterStop();
    void FailCall();
    void Succeed();
    // The call's record, written as interrupted when its modem dialogue begins.
    void BeginRecord();
    void AppendRecord();
    void EndCall();

    Clock& clock_;
    CallTrace trace_;
    TracedPort port_;  // the caller's port, seen by trace_
    ReplyWait wait_;
    std::unique_ptr<WakeUp> pause_;

    // The call that runs.
    CallSetup setup_;
    QList<Step> steps_;
    qsizetype step_ = 0;
    qsizetype pauseIndex_ = 0;
    Phase phase_ = Phase::Idle;
    QString secret_;  // the password, until its step is over
    // The log names the call by its number (callNumber_) instead of the recipient (logName_).
    bool logNumberAsName_ = false;
    QString callNumber_;  // the pager number (the user's own one for a re-registration)
    QString logName_;
    LogRecord record_;
    QByteArray begunRecord_;  // as BeginRecord wrote it; empty when it could not
    std::optional<CallOutcome> outcome_;
    bool running_ = false;
    bool attempted_ = false;
    bool notLogged_ = false;
    bool stopRequested_ = false;
};

}  // namespace rufblitz
