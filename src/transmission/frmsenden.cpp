#include "transmission/frmsenden.h"

#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "common/inputrules.h"
#include "common/mainwindowlink.h"
#include "common/programstate.h"
#include "common/windowhelpers.h"
#include "platform/serialport.h"
#include "platform/text.h"
#include "transmission/calllog.h"
#include "transmission/modemreplies.h"

namespace rufblitz {

namespace {

const QString CR = QStringLiteral("\r");
const QString Expected = QStringLiteral("OK");
const QString AcceptedText = QStringLiteral("Funkruf wurde angenommen");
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

constexpr int RingCount = 6;
constexpr int AnimationIntervalMs = 200;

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

// The inside of Panel3D1: the six rings of the radio-wave animation, the antenna mast and its
// ball. Positions are in twips relative to the panel, as the window's other elements.
class RadioWaves final : public QWidget {
  public:
    RadioWaves(QWidget* parent, const std::array<bool, 6>& rings) : QWidget(parent), rings_(rings) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);

        // Antenna mast, from (600, 960) up to (600, 360).
        p.setPen(QPen(Qt::black, 3));
        p.drawLine(QPointF(X(600), Y(960)), QPointF(X(600), Y(360)));

        // The ball on the mast: a filled black circle at 480, 480, 255 x 255.
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::black);
        p.drawEllipse(QRectF(X(480), Y(480), X(255), Y(255)));

        // Rings about (607, 307) with diameters 135, 255, ..., 735; only shown ones are drawn.
        p.setPen(QPen(QColor(0xFF, 0x00, 0x00), 2));
        p.setBrush(Qt::NoBrush);
        const QPointF centre(X(607), Y(307));
        for (int i = 0; i < RingCount; ++i) {
            if (!rings_[i]) {
                continue;
            }
            const int diameter = 135 + 120 * i;
            p.drawEllipse(centre, X(diameter) / 2.0, Y(diameter) / 2.0);
        }
    }

  private:
    static double X(int twips) { return TwipsToPixelsX(twips); }
    static double Y(int twips) { return TwipsToPixelsY(twips); }

    const std::array<bool, 6>& rings_;
};

FrmSenden::FrmSenden(ProgramState& state, QWidget* parent,
                     const ReRegistrationInputs* reRegistration)
    : QDialog(parent), state_(state), reRegistration_(reRegistration) {
    setObjectName(QStringLiteral("frmSenden"));
    MakeToolWindow(this);

    frame3D1_ = MakeFrame3D(this, QStringLiteral("Frame3D1"), QStringLiteral("Ruf senden..."));
    PlaceTwips(frame3D1_, 45, 0, 3015, 1815);
    EnableWindowDrag(frame3D1_);

    panel3D1_ = AddPanel3D(frame3D1_, QStringLiteral("Panel3D1"), 240, 240, 1215, 975);
    // A press on the animation belongs to the panel, not to the frame's drag.
    panel3D1_->setAttribute(Qt::WA_NoMousePropagation);
    panel3D1_->setMouseTracking(true);
    panel3D1_->installEventFilter(this);
    waves_ = new RadioWaves(panel3D1_, rings_);
    waves_->setGeometry(0, 0, panel3D1_->width(), panel3D1_->height());

    const QStringList lines = {QStringLiteral("Ihr Ruf wird"), QStringLiteral("momentan"),
                               QStringLiteral("gesendet!")};
    const QStringList names = {QStringLiteral("Bezeichnung1_0"), QStringLiteral("Bezeichnung1_1"),
                               QStringLiteral("Bezeichnung2")};
    for (int i = 0; i < 3; ++i) {
        QLabel* label = AddLabel(frame3D1_, names[i], lines[i], 1560, 360 + 240 * i, 1335, 255);
        label->setAlignment(Qt::AlignCenter);
        label->setAttribute(Qt::WA_NoMousePropagation);
    }

    cmdAbbrechen_ = AddButton(frame3D1_, QStringLiteral("cmdAbbrechen"),
                              QStringLiteral("Rufen a&bbrechen"), 240, 1320, 2535, 375);
    cmdAbbrechen_->setDefault(true);
    cmdAbbrechen_->setMouseTracking(true);
    cmdAbbrechen_->installEventFilter(this);
    connect(cmdAbbrechen_, &QPushButton::clicked, this, &FrmSenden::Cancel);

    auto* fmeStatus = MakeFrame3D(this, QStringLiteral("fmeStatus"), QString());
    PlaceTwips(fmeStatus, 45, 1800, 3015, 375);
    txtStatus_ = AddStatusLine(fmeStatus, QStringLiteral("txtStatus"), 120, 120, 2775, 225);
    txtStatus_->setFocusPolicy(Qt::NoFocus);

    zeit1_ = new QTimer(this);
    zeit1_->setObjectName(QStringLiteral("Zeit1"));
    zeit1_->setInterval(AnimationIntervalMs);
    connect(zeit1_, &QTimer::timeout, this, &FrmSenden::AnimationStep);

    zeit2_ = new QTimer(this);
    zeit2_->setObjectName(QStringLiteral("Zeit2"));
    zeit2_->setInterval(1);
    zeit2_->setSingleShot(true);
    connect(zeit2_, &QTimer::timeout, this, &FrmSenden::StartCall);

    // Centred by the design size; the final width is a little larger.
    ResizeTwips(this, 3120, 2265);
    CentreWindow(this);
    ResizeTwips(this, 3180, 2265);
    cmdAbbrechen_->setFocus();

    if (state_.NewSerialPort) {
        port_ = state_.NewSerialPort();
    }
    if (!port_) {
        port_ = std::make_unique<QtSerialPort>(state_.IniPath());
    }
}

FrmSenden::~FrmSenden() = default;

int FrmSenden::VisibleRing() const {
    for (int i = 0; i < RingCount; ++i) {
        if (rings_[i]) {
            return i;
        }
    }
    return -1;
}

void FrmSenden::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!started_) {
        // The call starts from the window's own event loop, once it is on the screen.
        started_ = true;
        zeit2_->start();
    }
}

bool FrmSenden::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        if (watched == panel3D1_) {
            ShowHourglass();
        } else if (watched == cmdAbbrechen_) {
            ShowNormalPointer();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FrmSenden::reject() {
    // Esc, and a close request from the window manager, mean "stop the call".
    if (!callEnded_) {
        cmdAbbrechen_->click();
        return;
    }
    QDialog::reject();
}

void FrmSenden::done(int result) {
    // The call runs inside this window's event handling; the window must outlive it.
    if (!callEnded_) {
        Cancel();
        return;
    }
    QDialog::done(result);
}

void FrmSenden::StartCall() {
    zeit2_->stop();
    zeit1_->start();
    state_.CancelRequested = 0;
    if (IsSet(state_.ReRegistrationMode)) {
        RunReRegistrationSequence();
    } else {
        RunPageSequence();
    }
    CloseWindow();
}

void FrmSenden::Cancel() {
    zeit1_->stop();
    state_.CancelRequested = 1;
}

void FrmSenden::ShowRing(int ring, bool shown) {
    if (ring >= 0 && ring < RingCount && rings_[ring] != shown) {
        rings_[ring] = shown;
        waves_->update();
    }
}

void FrmSenden::AnimationStep() {
    int& i = state_.AnimationRing;
    if (i < 0 || i >= RingCount - 1) {
        i = 0;
    }
    if (rings_[i]) {
        ShowRing(i + 1, true);
        ShowRing(i, false);
    }
    ++i;
    if (i >= RingCount - 1) {
        i = 0;
        ShowRing(0, true);
        ShowRing(RingCount - 1, false);
    }
}

bool FrmSenden::ConfigurePort() {
    const Settings& s = state_.Settings;
    const Handshaking handshaking = HandshakingFor(s.Handshake);
    const QString settings = s.Baudrate + QLatin1Char(',') + ParityLetter(s.Paritaet) +
                             QLatin1Char(',') + s.Datenbits + QLatin1Char(',') + s.Stopbits;
    bool isNumber = false;
    const int number = s.Port.trimmed().toInt(&isNumber);
    if (!isNumber || !port_->SetCommPort(number) || !port_->SetSettings(settings)) {
        ShowMessage(state_, this, SettingsRejectedText, MsgIcon::Stop);
        return false;
    }
    port_->SetReadAll();
    port_->SetHandshaking(handshaking.mode);
    port_->SetRtsEnable(handshaking.rts);
    return true;
}

bool FrmSenden::OpenPort() {
    // Any other failure shows later, as a modem that never answers.
    if (port_->Open() == OpenResult::DeviceUnavailable) {
        ShowMessage(state_, this, PortUnavailableText, MsgIcon::Stop);
        return false;
    }
    return true;
}

bool FrmSenden::CommandTextsAreClean(const QList<std::pair<QString, QString>>& texts) {
    // A carriage return inside a number would end the dial command and make the rest a command
    // of its own; no character below 32 (nor 127) may become part of what the modem reads. The
    // text itself is never shown: one of them is the password.
    for (const auto& [what, text] : texts) {
        if (HasControlCharacter(text)) {
            ShowMessage(state_, this, what + ControlCharacterText, MsgIcon::Stop);
            return false;
        }
    }
    return true;
}

bool FrmSenden::RunStep(const QString& status, const QString& command, int limitSeconds) {
    ShowStatusText(txtStatus_, status);
    const CallOutcome outcome = WaitForResponse(state_, *port_, command, Expected, limitSeconds);
    SetOutcomeText(state_, outcome);
    if (outcome != CallOutcome::Ok) {
        FailCall();
        return false;
    }
    return true;
}

void FrmSenden::FailCall() {
    if (port_->IsOpen()) {
        port_->Close();
    }
    zeit1_->stop();
    state_.CurrentLogRecord.Result = state_.OutcomeText;
    // A log that cannot be written does not change the outcome; the user hears of it at the end.
    if (!AppendCurrentLogRecord(state_)) {
        notLogged_ = true;
    }
}

void FrmSenden::Pause(double seconds) {
    // Elapsed time on the monotonic clock: midnight, a daylight-saving change or a step of the
    // wall clock neither shortens a pause nor stretches it.
    const qint64 lengthMs = std::llround(seconds * 1000.0);
    const qint64 start = state_.clock->MonotonicMs();
    for (;;) {
        const qint64 remainingMs = lengthMs - (state_.clock->MonotonicMs() - start);
        if (remainingMs <= 0) {
            return;
        }
        state_.pump->ProcessOnce(int(std::min<qint64>(remainingMs, WakeIntervalMs)));
    }
}

void FrmSenden::WaitForPrompt(int configuredSeconds) {
    ShowStatusText(txtStatus_, QStringLiteral("Eingabe abwarten"));
    if (IsToneDialling(state_.Settings.Initstring)) {
        Pause(state_.Pauses.P7);
    }
    Pause(configuredSeconds);
}

bool FrmSenden::DialAndLogIn(const QString& networkNumber, const QString& number,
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

void FrmSenden::RunPageSequence() {
    if (!ConfigurePort()) {
        return;
    }
    state_.CallNumber = state_.Main != nullptr ? state_.Main->PagerNumber() : QString();
    const QString message =
        TrimBlanks(state_.Main != nullptr ? state_.Main->MessageText() : QString());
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

void FrmSenden::RunReRegistrationSequence() {
    state_.LogNumberAsName = Ja;
    if (!ConfigurePort()) {
        return;
    }
    QString ownNumber;
    QString password;
    QString postalCode;
    if (reRegistration_ != nullptr) {
        ownNumber = TrimBlanks(reRegistration_->OwnNumberText());
        password = reRegistration_->PasswordText().left(4);
        postalCode = TrimBlanks(reRegistration_->PostalCodeText());
    }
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
    // The modem's echo of the password goes no further than this step.
    state_.ResponseBuffer.clear();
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
    state_.LogNumberAsName = Nein;
}

void FrmSenden::Succeed() {
    state_.CurrentLogRecord.Result = AcceptedText;
    state_.OutcomeText = AcceptedText;
    if (!AppendCurrentLogRecord(state_)) {
        notLogged_ = true;
    }
    if (port_->IsOpen()) {
        port_->Close();
    }
    zeit1_->stop();
}

void FrmSenden::CloseWindow() {
    callEnded_ = true;
    if (state_.Main != nullptr) {
        state_.Main->SetResultTag(QStringLiteral("frmSenden"));
    }
    zeit1_->stop();
    if (notLogged_) {
        // The port is closed by now; the call itself is over, only its record is missing.
        ShowNormalPointer();
        ShowMessage(state_, this, NotLoggedText, MsgIcon::Stop);
    }
    QDialog::done(QDialog::Accepted);
    ShowNormalPointer();
    state_.LogNumberAsName = Nein;
}

}  // namespace rufblitz
