#include "transmission/callsequence.h"

#include <algorithm>
#include <cmath>

#include "common/programstate.h"
#include "platform/serialport.h"
#include "platform/text.h"
#include "transmission/calllog.h"
#include "transmission/modemreplies.h"
#include "transmission/portsetup.h"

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

// Tone dialling needs the network a little longer before it listens for touch tones.
bool IsToneDialling(const QString& initstring) {
    return initstring.contains(QLatin1String("DT"));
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

CallSequence::CallSequence(ProgramState& state, SerialPort& port, QObject* parent)
    : QObject(parent), state_(state), port_(port, trace_) {}

CallSequence::~CallSequence() = default;

CallResult CallSequence::Run(const CallRequest& request) {
    state_.CancelRequested = false;
    attempted_ = false;
    notLogged_ = false;
    stopRequested_ = false;
    begunRecord_.clear();
    trace_.Begin(CallTracePath(state_.ProgramDirectory), *state_.clock, TraceSubject(request));
    if (const auto* page = std::get_if<PageRequest>(&request)) {
        RunPage(*page);
    } else {
        RunReRegistration(std::get<ReRegistrationRequest>(request));
    }
    trace_.Finish();
    // The rule for the log's name holds for this call's records only.
    state_.LogNumberAsName = false;
    if (notLogged_) {
        // The port is closed by now; the call itself is over, only its record is missing.
        emit Problem(NotLoggedText);
    }
    CallResult result;
    result.Attempted = attempted_;
    result.Outcome = attempted_ && state_.LastOutcome ? *state_.LastOutcome : CallOutcome::Ok;
    return result;
}

void CallSequence::Cancel() {
    state_.CancelRequested = true;
}

void CallSequence::Stop() {
    stopRequested_ = true;
    state_.CancelRequested = true;
}

bool CallSequence::ConfigurePort() {
    const std::optional<PortSetup> setup = rufblitz::ConfigurePort(port_, state_.Settings);
    if (!setup) {
        Refuse(SettingsRejectedText);
        return false;
    }
    // "COM2" means little on Linux: the trace names the device too.
    trace_.Note(
        QStringLiteral("Anschluß COM%1 (%2), %3")
            .arg(setup->Number)
            .arg(QtSerialPort::DevicePath(state_.IniPath(), setup->Number), setup->LineSettings));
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
    for (const auto& [what, text] : texts) {
        if (HasControlCharacter(text)) {
            Refuse(what + ControlCharacterText);
            return false;
        }
    }
    return true;
}

void CallSequence::Refuse(const QString& message) {
    // Into the trace first: the message box waits for the user.
    trace_.Result(message);
    emit Problem(message);
}

void CallSequence::ShowStatus(const QString& status) {
    trace_.Note(status);
    emit StatusChanged(status);
}

bool CallSequence::RunStep(const QString& status, const QString& command, int limitSeconds) {
    if (stopRequested_) {
        HangUpAfterStop();
        SetOutcomeText(state_, CallOutcome::Cancelled);
        FailCall();
        return false;
    }
    ShowStatus(status);
    const CallOutcome outcome = WaitForResponse(state_, port_, command, Expected, limitSeconds);
    trace_.EndOfReplies();
    SetOutcomeText(state_, outcome);
    if (outcome != CallOutcome::Ok) {
        FailCall();
        return false;
    }
    return true;
}

void CallSequence::FailCall() {
    if (port_.IsOpen()) {
        port_.Close();
    }
    emit ModemDialogueEnded();
    state_.CurrentLogRecord.Result = state_.OutcomeText();
    AppendRecord();
    trace_.Result(state_.OutcomeText());
}

void CallSequence::HangUpAfterStop() {
    if (!port_.IsOpen()) {
        return;
    }
    ShowStatus(QStringLiteral("Verbindungsabbau"));
    port_.Write(QStringLiteral("ATH0") + CR);
    const qint64 start = state_.clock->MonotonicMs();
    QString replies;
    for (;;) {
        replies += port_.ReadAll();
        if (replies.contains(Expected, Qt::CaseInsensitive) ||
            replies.contains(QLatin1String("ERROR"), Qt::CaseInsensitive)) {
            break;
        }
        const qint64 remainingMs = HangUpAfterStopMs - (state_.clock->MonotonicMs() - start);
        if (remainingMs <= 0 || !port_.IsOpen()) {
            break;
        }
        state_.pump->ProcessOnce(int(remainingMs));
    }
    trace_.EndOfReplies();
}

void CallSequence::BeginRecord() {
    // From here on every end of the call is logged; a call cut off by a kill keeps this record.
    // One that cannot be written is told of at the end, if the outcome cannot be written either.
    BeginLogRecord(state_, logName_, &begunRecord_);
}

void CallSequence::AppendRecord() {
    attempted_ = true;
    // A log that cannot be written does not change the outcome; the user hears of it at the end.
    if (!FinishLogRecord(state_, logName_, begunRecord_)) {
        notLogged_ = true;
    }
}

void CallSequence::Pause(double seconds) {
    // Elapsed time on the monotonic clock: midnight, a daylight-saving change or a step of the
    // wall clock neither shortens a pause nor stretches it.
    const qint64 lengthMs = std::llround(seconds * 1000.0);
    const qint64 start = state_.clock->MonotonicMs();
    for (;;) {
        const qint64 remainingMs = lengthMs - (state_.clock->MonotonicMs() - start);
        if (remainingMs <= 0 || stopRequested_) {
            return;
        }
        state_.pump->ProcessOnce(int(std::min<qint64>(remainingMs, MaxSleepMs)));
    }
}

void CallSequence::WaitForPrompt(int configuredSeconds) {
    ShowStatus(QStringLiteral("Eingabe abwarten"));
    if (IsToneDialling(state_.Settings.Initstring)) {
        Pause(state_.Pauses.P7);
    }
    Pause(configuredSeconds);
}

bool CallSequence::DialAndLogIn(const QString& networkNumber, const QString& number,
                                int promptSeconds) {
    if (!RunStep(QStringLiteral("Modem wird initialisiert"), QStringLiteral("ATZ") + CR,
                 ResetLimit)) {
        return false;
    }
    Pause(state_.Pauses.P1);
    // After the reset, which would undo it: a modem that answers a dial only in another service
    // class (AT+FCLASS=1) or with a line option set. No pause is needed before the dial.
    const QString setup = TrimBlanks(state_.Settings.Modeminit);
    if (!setup.isEmpty() &&
        !RunStep(QStringLiteral("Modem wird initialisiert"), setup + CR, ResetLimit)) {
        return false;
    }
    if (!RunStep(QStringLiteral("Verbindungsaufbau - Empfänger"),
                 state_.Settings.Initstring + networkNumber + number + QLatin1Char(';') + CR,
                 DialLimit)) {
        return false;
    }
    WaitForPrompt(promptSeconds);
    return RunStep(QStringLiteral("DTMF anmelden"), QStringLiteral("ATDT#;") + CR, LogInLimit);
}

void CallSequence::RunPage(const PageRequest& request) {
    state_.LogNumberAsName = request.NumberAsName;
    logName_ = request.RecipientName;
    if (!ConfigurePort()) {
        return;
    }
    state_.CallNumber = request.Number;
    const QString message = TrimBlanks(request.Message);
    state_.CurrentLogRecord.Message = message;
    const Settings& s = state_.Settings;
    if (!CommandTextsAreClean(
            {{QStringLiteral("Der Initstring der Grundeinstellungen"), s.Initstring},
             {ModeminitField, TrimBlanks(s.Modeminit)},
             {QStringLiteral("Die SCALL-Rufnummer der Grundeinstellungen"), s.Rufnummer},
             {QStringLiteral("Die Rufnummer"), state_.CallNumber},
             {QStringLiteral("Die Nachricht"), message}}) ||
        !OpenPort()) {
        return;
    }
    BeginRecord();

    if (!DialAndLogIn(s.Rufnummer, state_.CallNumber, s.PauseRuf)) {
        return;
    }
    Pause(state_.Pauses.P2);
    if (!RunStep(QStringLiteral("Message senden"), ToneDigits(message), PayloadLimit)) {
        return;
    }
    Pause(state_.Pauses.P2);
    if (!RunStep(QStringLiteral("Verbindungsabbau"), QStringLiteral("ATH0") + CR, HangUpLimit)) {
        return;
    }
    Succeed();
}

void CallSequence::RunReRegistration(const ReRegistrationRequest& request) {
    state_.LogNumberAsName = true;
    logName_.clear();
    if (!ConfigurePort()) {
        return;
    }
    const QString ownNumber = TrimBlanks(request.OwnNumber);
    QString password = request.Password.left(4);
    const QString postalCode = TrimBlanks(request.PostalCode);
    state_.CallNumber = ownNumber;
    state_.CurrentLogRecord.Message = QStringLiteral("Umb. in ") + postalCode;
    const Settings& s = state_.Settings;
    if (!CommandTextsAreClean(
            {{QStringLiteral("Der Initstring der Grundeinstellungen"), s.Initstring},
             {ModeminitField, TrimBlanks(s.Modeminit)},
             {QStringLiteral("Die Umbuchungsrufnummer der Grundeinstellungen"), s.UmbNummer},
             {QStringLiteral("Die Empfängernummer"), ownNumber},
             {QStringLiteral("Das Paßwort"), password},
             {QStringLiteral("Die Postleitzahl"), postalCode}}) ||
        !OpenPort()) {
        return;
    }
    BeginRecord();

    if (!DialAndLogIn(s.UmbNummer, ownNumber, s.PauseUmb)) {
        return;
    }
    Pause(state_.Pauses.P2);
    trace_.MaskSecret(password);
    const bool sent =
        RunStep(QStringLiteral("Legitimation senden"), ToneDigits(password), PayloadLimit);
    // The modem's echo of the password goes no further than this step, the password itself no
    // further than this call.
    trace_.ClearSecret();
    state_.ResponseBuffer.clear();
    password.fill(QLatin1Char(' '));
    if (!sent) {
        return;
    }
    Pause(state_.Pauses.P3);
    if (!RunStep(QStringLiteral("PLZ senden"), ToneDigits(postalCode), PayloadLimit)) {
        return;
    }
    Pause(state_.Pauses.P3);
    if (!RunStep(QStringLiteral("Verbindungsabbau"), QStringLiteral("ATH0") + CR, HangUpLimit)) {
        return;
    }
    Succeed();
}

void CallSequence::Succeed() {
    state_.LastOutcome = CallOutcome::Accepted;
    state_.CurrentLogRecord.Result = state_.OutcomeText();
    AppendRecord();
    if (port_.IsOpen()) {
        port_.Close();
    }
    emit ModemDialogueEnded();
    trace_.Result(state_.OutcomeText());
}

}  // namespace rufblitz

// In this object rather than in one with every class's: what links a part gets only that part.
#include "moc_callsequence.cpp"
