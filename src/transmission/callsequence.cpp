#include "transmission/callsequence.h"

#include <algorithm>
#include <cmath>

#include "common/inputrules.h"
#include "common/programstate.h"
#include "platform/serialport.h"
#include "platform/text.h"
#include "transmission/calllog.h"
#include "transmission/modemreplies.h"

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
const QString NotLoggedText =
    QStringLiteral("Der Ruf konnte nicht in die Logdatei eingetragen werden!");

// Step limits in seconds.
constexpr int ResetLimit = 5;
constexpr int DialLimit = 90;
constexpr int LogInLimit = 20;
constexpr int PayloadLimit = 30;
constexpr int HangUpLimit = 20;

QString ParityLetter(const QString& parity) {
    if (parity == QLatin1String("keine")) {
        return QStringLiteral("N");
    }
    if (parity == QLatin1String("ungerade")) {
        return QStringLiteral("O");
    }
    if (parity == QLatin1String("gerade")) {
        return QStringLiteral("E");
    }
    if (parity == QLatin1String("Markierung")) {
        return QStringLiteral("M");
    }
    if (parity == QLatin1String("Leerzeichen")) {
        return QStringLiteral("S");
    }
    return {};
}

struct Handshaking {
    int mode;
    bool rts;
};

Handshaking HandshakingFor(const QString& handshake) {
    if (handshake == QLatin1String("Xon/Xoff")) {
        return {1, false};
    }
    if (handshake == QLatin1String("RTS/CTS")) {
        return {2, true};
    }
    if (handshake == QLatin1String("RTS+Xon/Xoff")) {
        return {3, true};
    }
    return {0, false};
}

// Touch tones for the network: the digits, ended by "#".
QString ToneDigits(const QString& digits) {
    return QStringLiteral("ATDT") + digits + QStringLiteral("#;") + CR;
}

// Tone dialling needs the network a little longer before it listens for touch tones.
bool IsToneDialling(const QString& initstring) {
    return initstring.contains(QLatin1String("DT"));
}

}  // namespace

CallSequence::CallSequence(ProgramState& state, SerialPort& port, QObject* parent)
    : QObject(parent), state_(state), port_(port) {}

CallSequence::~CallSequence() = default;

CallResult CallSequence::Run(const CallRequest& request) {
    state_.CancelRequested = false;
    attempted_ = false;
    notLogged_ = false;
    if (const auto* page = std::get_if<PageRequest>(&request)) {
        RunPage(*page);
    } else {
        RunReRegistration(std::get<ReRegistrationRequest>(request));
    }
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

bool CallSequence::ConfigurePort() {
    const Settings& s = state_.Settings;
    const Handshaking handshaking = HandshakingFor(s.Handshake);
    const QString settings = s.Baudrate + QLatin1Char(',') + ParityLetter(s.Paritaet) +
                             QLatin1Char(',') + s.Datenbits + QLatin1Char(',') + s.Stopbits;
    bool isNumber = false;
    const int number = s.Port.trimmed().toInt(&isNumber);
    if (!isNumber || !port_.SetCommPort(number) || !port_.SetSettings(settings)) {
        emit Problem(SettingsRejectedText);
        return false;
    }
    port_.SetReadAll();
    port_.SetHandshaking(handshaking.mode);
    port_.SetRtsEnable(handshaking.rts);
    return true;
}

bool CallSequence::OpenPort() {
    // Any other failure shows later, as a modem that never answers.
    if (port_.Open() == OpenResult::DeviceUnavailable) {
        emit Problem(PortUnavailableText);
        return false;
    }
    return true;
}

bool CallSequence::CommandTextsAreClean(const QList<std::pair<QString, QString>>& texts) {
    // A carriage return inside a number would end the dial command and make the rest a command
    // of its own; no character below 32 (nor 127) may become part of what the modem reads. The
    // text itself is never shown: one of them is the password.
    for (const auto& [what, text] : texts) {
        if (HasControlCharacter(text)) {
            emit Problem(what + ControlCharacterText);
            return false;
        }
    }
    return true;
}

bool CallSequence::RunStep(const QString& status, const QString& command, int limitSeconds) {
    emit StatusChanged(status);
    const CallOutcome outcome = WaitForResponse(state_, port_, command, Expected, limitSeconds);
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
}

void CallSequence::AppendRecord() {
    attempted_ = true;
    // A log that cannot be written does not change the outcome; the user hears of it at the end.
    if (!AppendCurrentLogRecord(state_, logName_)) {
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
        if (remainingMs <= 0) {
            return;
        }
        state_.pump->ProcessOnce(int(std::min<qint64>(remainingMs, MaxSleepMs)));
    }
}

void CallSequence::WaitForPrompt(int configuredSeconds) {
    emit StatusChanged(QStringLiteral("Eingabe abwarten"));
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
             {QStringLiteral("Die SCALL-Rufnummer der Grundeinstellungen"), s.Rufnummer},
             {QStringLiteral("Die Rufnummer"), state_.CallNumber},
             {QStringLiteral("Die Nachricht"), message}}) ||
        !OpenPort()) {
        return;
    }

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
             {QStringLiteral("Die Umbuchungsrufnummer der Grundeinstellungen"), s.UmbNummer},
             {QStringLiteral("Die Empfängernummer"), ownNumber},
             {QStringLiteral("Das Paßwort"), password},
             {QStringLiteral("Die Postleitzahl"), postalCode}}) ||
        !OpenPort()) {
        return;
    }

    if (!DialAndLogIn(s.UmbNummer, ownNumber, s.PauseUmb)) {
        return;
    }
    Pause(state_.Pauses.P2);
    const bool sent =
        RunStep(QStringLiteral("Legitimation senden"), ToneDigits(password), PayloadLimit);
    // The modem's echo of the password goes no further than this step, the password itself no
    // further than this call.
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
    state_.LogNumberAsName = false;
}

void CallSequence::Succeed() {
    state_.LastOutcome = CallOutcome::Accepted;
    state_.CurrentLogRecord.Result = state_.OutcomeText();
    AppendRecord();
    if (port_.IsOpen()) {
        port_.Close();
    }
    emit ModemDialogueEnded();
}

}  // namespace rufblitz

// In this object rather than in one with every class's: what links a part gets only that part.
#include "moc_callsequence.cpp"
