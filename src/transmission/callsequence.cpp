// SPDX-License-Identifier: GPL-3.0-or-later
#include "transmission/callsequence.h"

#include <algorithm>
#include <cmath>

#include "common/programstate.h"
#include "platform/clock.h"
#include "platform/serialport.h"
#include "platform/text.h"
#include "transmission/calllog.h"

namespace rufblitz {

namespace {

const QString CR = QStringLiteral("\r");
const QString Expected = QStringLiteral("OK");
const QString SettingsRejectedText = QStringLiteral(
    "Die Datei mit den Modemeinstellungen konnte nicht gefunden werden. Klicken Sie auf "
    "Optionen - Modem um Ihr Modem für die Verwendung mit Rufblitz einzurichten!");
const QString PortUnavailableText =
    QStringLiteral("Der COM-Port kann nicht geöffnet werden! Prüfen Sie den Anschluß!");
const QString ControlCharacterText =
    QStringLiteral(" enthält ein Steuerzeichen! Der Ruf wird nicht gesendet.");
const QString ModeminitField = QStringLiteral("Die Modem-Initialisierung der Grundeinstellungen");
const QString NotLoggedText =
    QStringLiteral("Der Ruf konnte nicht in die Logdatei eingetragen werden!");
const QString ResetStatus = QStringLiteral("Modem wird initialisiert");
const QString HangUpStatus = QStringLiteral("Verbindungsabbau");

// Step limits in seconds.
constexpr int ResetLimit = 5;
constexpr int DialLimit = 90;
constexpr int LogInLimit = 20;
constexpr int PayloadLimit = 30;
constexpr int HangUpLimit = 20;
// How long a hang-up after Stop waits for the modem's OK: the program is to end within two
// seconds of the signal, and closing the port hangs up as well.
constexpr qint64 HangUpAfterStopMs = 1000;

// Touch tones for the network: the digits, ended by "#".
QString ToneDigits(const QString& digits) {
    return QStringLiteral("ATDT") + digits + QStringLiteral("#;") + CR;
}

// The steps both sequences begin with, up to the log-in by touch tone.
QList<CallSequence::Step> DialAndLogIn(const Settings& s, const FixedPauses& pauses,
                                       const QString& networkNumber, const QString& number,
                                       int promptSeconds) {
    QList<CallSequence::Step> steps;
    steps.append({ResetStatus, QStringLiteral("ATZ") + CR, ResetLimit, {pauses.AfterReset}});
    // After the reset, which would undo it: a modem that answers a dial only in another service
    // class (AT+FCLASS=1) or with a line option set. No pause is needed before the dial.
    if (const QString setup = TrimBlanks(s.Modeminit); !setup.isEmpty()) {
        steps.append({ResetStatus, setup + CR, ResetLimit, {}});
    }
    steps.append({QStringLiteral("Verbindungsaufbau - Empfänger"),
                  s.Initstring + networkNumber + number + QLatin1Char(';') + CR,
                  DialLimit,
                  {}});
    // Tone dialling needs the network a little longer before it listens for touch tones.
    QList<double> prompt;
    if (s.Initstring.contains(QLatin1String("DT"))) {
        prompt << pauses.AfterToneDialling;
    }
    prompt << double(promptSeconds);
    steps.append({QStringLiteral("Eingabe abwarten"), QString(), 0, prompt});
    steps.append({QStringLiteral("DTMF anmelden"),
                  QStringLiteral("ATDT#;") + CR,
                  LogInLimit,
                  {pauses.AfterLogIn}});
    return steps;
}

// The trace's second line: whom the call is for.
QString TraceSubject(const CallRequest& request) {
    if (const auto* page = std::get_if<PageRequest>(&request)) {
        if (page->NumberAsName || page->RecipientName.isEmpty()) {
            return QStringLiteral("Ruf an ") + page->Number;
        }
        return QStringLiteral("Ruf an %1 (%2)").arg(page->RecipientName, page->Number);
    }
    return QStringLiteral("Umbuchung von ") +
           TrimBlanks(std::get<ReRegistrationRequest>(request).OwnNumber);
}

}  // namespace

CallSetup CallSetupFor(const ProgramState& state) {
    return CallSetup{state.Settings, state.Paths.ProgramDirectory, state.Adapters.Pauses};
}

QList<CallSequence::Step> CallSequence::PageSteps(const Settings& s, const FixedPauses& pauses,
                                                  const QString& number, const QString& message) {
    QList<Step> steps = DialAndLogIn(s, pauses, s.Rufnummer, number, s.PauseRuf);
    steps.append(
        {QStringLiteral("Message senden"), ToneDigits(message), PayloadLimit, {pauses.AfterLogIn}});
    steps.append({HangUpStatus, QStringLiteral("ATH0") + CR, HangUpLimit, {}});
    return steps;
}

QList<CallSequence::Step> CallSequence::ReRegistrationSteps(const Settings& s,
                                                            const FixedPauses& pauses,
                                                            const QString& ownNumber,
                                                            const QString& password,
                                                            const QString& postalCode) {
    QList<Step> steps = DialAndLogIn(s, pauses, s.UmbNummer, ownNumber, s.PauseUmb);
    steps.append({QStringLiteral("Legitimation senden"),
                  ToneDigits(password),
                  PayloadLimit,
                  {pauses.AfterSecret},
                  true});
    steps.append(
        {QStringLiteral("PLZ senden"), ToneDigits(postalCode), PayloadLimit, {pauses.AfterSecret}});
    steps.append({HangUpStatus, QStringLiteral("ATH0") + CR, HangUpLimit, {}});
    return steps;
}

CallSequence::CallSequence(Clock& clock, SerialPort& port, QObject* parent)
    : QObject(parent),
      clock_(clock),
      port_(port, trace_),
      wait_(clock),
      pause_(clock.NewWakeUp([this] { PauseOver(); })) {
    connect(&wait_, &ReplyWait::Ended, this, &CallSequence::StepAnswered);
}

CallSequence::~CallSequence() {
    secret_.fill(QLatin1Char(' '));
}

void CallSequence::Start(const CallRequest& request, const CallSetup& setup) {
    if (running_) {
        return;
    }
    running_ = true;
    setup_ = setup;
    wait_.ClearCancel();
    attempted_ = false;
    notLogged_ = false;
    stopRequested_ = false;
    begunRecord_.clear();
    steps_.clear();
    phase_ = Phase::Idle;
    trace_.Begin(CallTracePath(setup_.ProgramDirectory), clock_, TraceSubject(request));
    if (!ConfigurePort()) {
        return;
    }
    const Settings& s = setup_.Settings;
    if (const auto* page = std::get_if<PageRequest>(&request)) {
        logNumberAsName_ = page->NumberAsName;
        logName_ = page->RecipientName;
        callNumber_ = page->Number;
        const QString message = TrimBlanks(page->Message);
        record_.Message = message;
        if (!CommandTextsAreClean(
                {{QStringLiteral("Der Initstring der Grundeinstellungen"), s.Initstring},
                 {ModeminitField, TrimBlanks(s.Modeminit)},
                 {QStringLiteral("Die SCALL-Rufnummer der Grundeinstellungen"), s.Rufnummer},
                 {QStringLiteral("Die Rufnummer"), callNumber_},
                 {QStringLiteral("Die Nachricht"), message}}) ||
            !OpenPort()) {
            return;
        }
        steps_ = PageSteps(s, setup_.Pauses, callNumber_, message);
    } else {
        const auto& reRegistration = std::get<ReRegistrationRequest>(request);
        logNumberAsName_ = true;
        logName_.clear();
        callNumber_ = TrimBlanks(reRegistration.OwnNumber);
        secret_ = reRegistration.Password.left(4);
        const QString postalCode = TrimBlanks(reRegistration.PostalCode);
        record_.Message = QStringLiteral("Umb. in ") + postalCode;
        if (!CommandTextsAreClean(
                {{QStringLiteral("Der Initstring der Grundeinstellungen"), s.Initstring},
                 {ModeminitField, TrimBlanks(s.Modeminit)},
                 {QStringLiteral("Die Umbuchungsrufnummer der Grundeinstellungen"), s.UmbNummer},
                 {QStringLiteral("Die Empfängernummer"), callNumber_},
                 {QStringLiteral("Das Paßwort"), secret_},
                 {QStringLiteral("Die Postleitzahl"), postalCode}}) ||
            !OpenPort()) {
            return;
        }
        steps_ = ReRegistrationSteps(s, setup_.Pauses, callNumber_, secret_, postalCode);
    }
    BeginRecord();
    RunStep(0);
}

void CallSequence::Cancel() {
    if (running_) {
        wait_.Cancel();
    }
}

void CallSequence::Stop() {
    if (!running_) {
        return;
    }
    stopRequested_ = true;
    // In a reply wait: the wait ends now, as for a cancel.
    wait_.Cancel();
    if (phase_ == Phase::Pause) {
        pause_->Start(0);
    }
}

bool CallSequence::ConfigurePort() {
    const std::optional<PortConfig> config = PortConfigFor(setup_.Settings);
    if (!config) {
        Refuse(SettingsRejectedText);
        return false;
    }
    port_.SetReadAll();
    port_.Configure(*config);
    // "COM2" means little on Linux: the trace names the device too.
    trace_.Note(QStringLiteral("Anschluß COM%1 (%2), %3")
                    .arg(config->ComPort)
                    .arg(config->Device, LineText(*config)));
    return true;
}

bool CallSequence::OpenPort() {
    // Any other failure shows later, as a modem that never answers.
    const OpenResult opened = port_.Open();
    if (opened == OpenResult::DeviceUnavailable) {
        // What the port knows beyond it (no serial port, another run's lock) follows the text.
        const QString detail = port_.LastOpenDetail();
        Refuse(detail.isEmpty() ? PortUnavailableText
                                : PortUnavailableText + QLatin1Char(' ') + detail);
        return false;
    }
    if (opened == OpenResult::Failed) {
        trace_.Note(QStringLiteral("Der Anschluß konnte nicht geöffnet werden."));
    }
    return true;
}

bool CallSequence::CommandTextsAreClean(const QList<std::pair<QString, QString>>& texts) {
    // A carriage return inside a number would end the dial command and make the rest a command
    // of its own; no character below 32 (nor 127) may become part of what the modem reads. The
    // text itself is never shown: one of them is the password.
    const auto dirty = std::ranges::find_if(
        texts, [](const auto& entry) { return HasControlCharacter(entry.second); });
    if (dirty != texts.end()) {
        Refuse(dirty->first + ControlCharacterText);
        return false;
    }
    return true;
}

void CallSequence::Refuse(const QString& message) {
    // Into the trace first: the message box waits for the user.
    trace_.Result(message);
    emit Problem(message);
    EndCall();
}

void CallSequence::ShowStatus(const QString& status) {
    trace_.Note(status);
    emit StatusChanged(status);
}

void CallSequence::RunStep(qsizetype index) {
    step_ = index;
    if (step_ >= steps_.size()) {
        Succeed();
        return;
    }
    if (stopRequested_) {
        HangUpAfterStop();
        return;
    }
    const Step& step = steps_[step_];
    ShowStatus(step.Status);
    pauseIndex_ = 0;
    if (step.Command.isEmpty()) {
        NextPause();
        return;
    }
    if (step.Secret) {
        trace_.MaskSecret(secret_);
    }
    phase_ = Phase::Reply;
    wait_.Start(port_, step.Command, Expected, step.LimitSeconds);
}

void CallSequence::StepAnswered(CallOutcome outcome) {
    trace_.EndOfReplies();
    if (phase_ == Phase::HangUp) {
        SetOutcomeText(outcome_, CallOutcome::Cancelled);
        FailCall();
        return;
    }
    Step& step = steps_[step_];
    if (step.Secret) {
        // The modem's echo of the password goes no further than this step, the password itself
        // no further than this call.
        trace_.ClearSecret();
        wait_.ClearResponseBuffer();
        step.Command.fill(QLatin1Char(' '));
        secret_.fill(QLatin1Char(' '));
    }
    SetOutcomeText(outcome_, outcome);
    if (outcome != CallOutcome::Ok) {
        FailCall();
        return;
    }
    NextPause();
}

void CallSequence::NextPause() {
    const QList<double>& pauses = steps_[step_].PausesAfter;
    while (!stopRequested_ && pauseIndex_ < pauses.size()) {
        // Elapsed time on the monotonic clock: midnight, a daylight-saving change or a step of
        // the wall clock neither shortens a pause nor stretches it.
        const qint64 lengthMs = std::llround(pauses[pauseIndex_++] * 1000.0);
        if (lengthMs > 0) {
            phase_ = Phase::Pause;
            pause_->Start(lengthMs);
            return;
        }
    }
    RunStep(step_ + 1);
}

void CallSequence::PauseOver() {
    if (phase_ == Phase::Pause) {
        NextPause();
    }
}

void CallSequence::HangUpAfterStop() {
    if (!port_.IsOpen()) {
        SetOutcomeText(outcome_, CallOutcome::Cancelled);
        FailCall();
        return;
    }
    ShowStatus(HangUpStatus);
    phase_ = Phase::HangUp;
    wait_.StartForMs(port_, QStringLiteral("ATH0") + CR, Expected, HangUpAfterStopMs);
}

void CallSequence::FailCall() {
    if (port_.IsOpen()) {
        port_.Close();
    }
    emit ModemDialogueEnded();
    record_.Result = outcome_ ? OutcomeTextFor(*outcome_) : QString();
    AppendRecord();
    trace_.Result(record_.Result);
    EndCall();
}

void CallSequence::Succeed() {
    outcome_ = CallOutcome::Accepted;
    record_.Result = OutcomeTextFor(*outcome_);
    AppendRecord();
    if (port_.IsOpen()) {
        port_.Close();
    }
    emit ModemDialogueEnded();
    trace_.Result(record_.Result);
    EndCall();
}

void CallSequence::BeginRecord() {
    // From here on every end of the call is logged; a call cut off by a kill keeps this record.
    // One that cannot be written is told of at the end, if the outcome cannot be written either.
    const QString& name = logNumberAsName_ ? callNumber_ : logName_;
    begunRecord_ = BeginLogRecord(LogFilePath(setup_.ProgramDirectory), record_, name, clock_);
}

void CallSequence::AppendRecord() {
    attempted_ = true;
    const QString& name = logNumberAsName_ ? callNumber_ : logName_;
    // A log that cannot be written does not change the outcome; the user hears of it at the end.
    if (!FinishLogRecord(LogFilePath(setup_.ProgramDirectory), record_, name, clock_,
                         begunRecord_)) {
        notLogged_ = true;
    }
}

void CallSequence::EndCall() {
    phase_ = Phase::Idle;
    pause_->Stop();
    trace_.Finish();
    // The password goes no further than the call.
    secret_.fill(QLatin1Char(' '));
    secret_.clear();
    for (Step& step : steps_) {
        step.Command.fill(QLatin1Char(' '));
    }
    steps_.clear();
    // The rule for the log's name holds for this call's records only.
    logNumberAsName_ = false;
    if (notLogged_) {
        // The port is closed by now; the call itself is over, only its record is missing.
        emit Problem(NotLoggedText);
    }
    CallResult result;
    result.Attempted = attempted_;
    result.Outcome = attempted_ && outcome_ ? *outcome_ : CallOutcome::Ok;
    running_ = false;
    QMetaObject::invokeMethod(
        this, [this, result] { emit Finished(result); }, Qt::QueuedConnection);
}

}  // namespace rufblitz

// In this object rather than in one with every class's: what links a part gets only that part.
#include "moc_callsequence.cpp"
