#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <utility>
#include <variant>

#include "common/calloutcome.h"
#include "transmission/calltrace.h"

namespace rufblitz {

struct ProgramState;
class SerialPort;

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

// How a call ended for its caller.
struct CallResult {
    // The call reached the modem dialogue; it is then logged (one record per attempt). A call
    // refused before (a port setting, an unavailable port, a control character) sends nothing.
    bool Attempted = false;
    CallOutcome Outcome = CallOutcome::Ok;
};

// One call through the modem, without any widget: the page sequence (reset, dial, the network's
// prompt, touch-tone log-in, message, hang-up) or the re-registration sequence. Run() returns
// when the call has ended; while it waits it lets the event loop run (state.pump), so a window
// stays alive and the user can cancel. Port, clock and event pump come from outside. Every call
// leaves its modem dialogue in the program directory (see CallTrace).
class CallSequence final : public QObject {
    Q_OBJECT
  public:
    CallSequence(ProgramState& state, SerialPort& port, QObject* parent = nullptr);
    ~CallSequence() override;

    CallResult Run(const CallRequest& request);
    // Stops the call at its next reply wait; a pause in progress runs to its end first, and the
    // next step's command is still written.
    void Cancel();
    // Stops the call now (the program is asked to end): a reply wait ends at once and closes
    // the port, which drops DTR; a pause ends at once and the modem, which then listens for
    // commands, is told ATH0 first. The call is logged as cancelled.
    void Stop();

  signals:
    // The step now running, as the status line shows it ("Modem wird initialisiert", ...).
    void StatusChanged(const QString& status);
    // The modem dialogue is over (a step failed or the last one answered): the animation stops.
    void ModemDialogueEnded();
    // Something the user must be told (a stop message): a rejected port setting, an unavailable
    // port, a control character in a command, a record the log could not take.
    void Problem(const QString& message);

  private:
    bool ConfigurePort();
    bool OpenPort();
    bool CommandTextsAreClean(const QList<std::pair<QString, QString>>& texts);
    // Ends the call before the modem dialogue: the user is told `message`.
    void Refuse(const QString& message);
    void ShowStatus(const QString& status);
    // Shows `status`, sends `command` and waits for the modem's OK; a failed step ends the call.
    bool RunStep(const QString& status, const QString& command, int limitSeconds);
    void FailCall();
    // After Stop between two steps: ATH0, and a short wait for the modem's reply.
    void HangUpAfterStop();
    void Pause(double seconds);
    void WaitForPrompt(int configuredSeconds);
    // The steps both sequences begin with, up to the log-in by touch tone; false once one fails.
    bool DialAndLogIn(const QString& networkNumber, const QString& number, int promptSeconds);
    void RunPage(const PageRequest& request);
    void RunReRegistration(const ReRegistrationRequest& request);
    void Succeed();
    // The call's record, written as interrupted when its modem dialogue begins.
    void BeginRecord();
    void AppendRecord();

    ProgramState& state_;
    CallTrace trace_;
    TracedPort port_;         // the caller's port, seen by trace_
    QString logName_;         // the recipient's name for the log, when it is not the number
    QByteArray begunRecord_;  // as BeginRecord wrote it; empty when it could not
    bool attempted_ = false;
    bool notLogged_ = false;
    bool stopRequested_ = false;
};

}  // namespace rufblitz
