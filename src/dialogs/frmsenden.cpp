// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/frmsenden.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>

#include "common/announcer.h"
#include "common/elements.h"
#include "common/mainwindowlink.h"
#include "common/messagebox.h"
#include "common/pointer.h"
#include "common/programstate.h"
#include "common/screenreader.h"
#include "common/twips.h"
#include "common/windowdrag.h"
#include "platform/serialport.h"
#include "transmission/callplan.h"

namespace rufblitz {

namespace {

constexpr int AnimationIntervalMs = 200;

// The status the call plan shows each second while it waits to dial again.
bool IsRedialCountdown(const QString& status) {
    static const QRegularExpression countdown(QStringLiteral("Wahlwiederholung in \\d+ s$"));
    return countdown.match(status).hasMatch();
}

struct CaptionLine {
    const char* objectName;
    const char* text;
};
// The three lines beside the animation, one under the other.
constexpr CaptionLine CaptionLines[] = {
    {"Bezeichnung1_0", "Ihr Ruf wird"},
    {"Bezeichnung1_1", "momentan"},
    {"Bezeichnung2", "gesendet!"},
};

}  // namespace

int FrmSenden::animationRing_ = 0;

// The inside of Panel3D1: the six rings of the radio-wave animation, the antenna mast and its
// ball. Positions are in twips relative to the panel, as the window's other elements. It fills
// the panel within its border and paints all of it, so that a tick of the animation repaints
// just the rings and not the frames behind them.
class RadioWaves final : public QWidget {
  public:
    RadioWaves(QFrame* panel, const std::array<bool, FrmSenden::RingCount>& rings)
        : QWidget(panel), rings_(rings), origin_(panel->contentsRect().topLeft()) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(panel->contentsRect());
    }

    // Repaints where ring `ring` is drawn.
    void UpdateRing(int ring) {
        const int diameter = RingDiameter(ring);
        const QPointF centre = Centre();
        const double rx = X(diameter) / 2.0 + 2;
        const double ry = Y(diameter) / 2.0 + 2;
        update(QRectF(centre.x() - rx, centre.y() - ry, 2 * rx, 2 * ry).toAlignedRect());
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.fillRect(event->rect(), palette().window());
        p.translate(-origin_);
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
        for (int i = 0; i < FrmSenden::RingCount; ++i) {
            if (!rings_[i]) {
                continue;
            }
            const int diameter = RingDiameter(i);
            p.drawEllipse(centre, X(diameter) / 2.0, Y(diameter) / 2.0);
        }
    }

  private:
    static double X(int twips) { return TwipsToPixelsX(twips); }
    static double Y(int twips) { return TwipsToPixelsY(twips); }
    static int RingDiameter(int ring) { return 135 + 120 * ring; }
    // The rings' centre in this widget's coordinates.
    QPointF Centre() const { return QPointF(X(607), Y(307)) - origin_; }

    const std::array<bool, FrmSenden::RingCount>& rings_;
    QPoint origin_;  // where this widget lies in the panel
};

FrmSenden::FrmSenden(ProgramState& state, CallRequest request, QWidget* parent)
    : FrmSenden(state, QList<PlannedCall>{{QString(), std::move(request)}}, parent) {}

FrmSenden::FrmSenden(ProgramState& state, QList<PlannedCall> calls, QWidget* parent)
    : QDialog(parent), state_(state), calls_(std::move(calls)) {
    setObjectName(QStringLiteral("frmSenden"));
    // It shows no title bar; this is the name a screen reader gives it.
    setWindowTitle(QStringLiteral("Ruf senden"));
    MakeToolWindow(this);
    // Modal as the window always was, but shown with show(): its calls run on the program's
    // event loop, not on one of its own.
    setWindowModality(Qt::ApplicationModal);

    dragFrame_ = MakeFrame3D(this, QStringLiteral("Frame3D1"), QStringLiteral("Ruf senden..."));
    PlaceTwips(dragFrame_, 45, 0, 3015, 1815);
    EnableWindowDrag(dragFrame_);

    animationPanel_ = AddPanel3D(dragFrame_, QStringLiteral("Panel3D1"), 240, 240, 1215, 975);
    // A press on the animation belongs to the panel, not to the frame's drag.
    animationPanel_->setAttribute(Qt::WA_NoMousePropagation);
    animationPanel_->setMouseTracking(true);
    animationPanel_->installEventFilter(this);
    waves_ = new RadioWaves(animationPanel_, rings_);
    waves_->setObjectName(QStringLiteral("Funkwellen"));
    HideFromScreenReader(waves_);

    int top = 360;
    for (const CaptionLine& line : CaptionLines) {
        QLabel* label = AddLabel(dragFrame_, QString::fromUtf8(line.objectName),
                                 QString::fromUtf8(line.text), 1560, top, 1335, 255);
        label->setAlignment(Qt::AlignCenter);
        label->setAttribute(Qt::WA_NoMousePropagation);
        top += 240;
    }

    cancelButton_ = AddButton(dragFrame_, QStringLiteral("cmdAbbrechen"),
                              QStringLiteral("Rufen a&bbrechen"), 240, 1320, 2535, 375);
    cancelButton_->setDefault(true);
    cancelButton_->setMouseTracking(true);
    cancelButton_->installEventFilter(this);
    connect(cancelButton_, &QPushButton::clicked, this, &FrmSenden::Cancel);

    auto* statusFrame = MakeFrame3D(this, QStringLiteral("fmeStatus"), QString());
    PlaceTwips(statusFrame, 45, 1800, 3015, 375);
    statusLine_ = AddStatusLine(statusFrame, QStringLiteral("txtStatus"), 120, 120, 2775, 225);
    statusLine_->setFocusPolicy(Qt::NoFocus);
    statusLine_->setAccessibleName(QStringLiteral("Status"));
    announcer_ = new Announcer(statusFrame);

    animationTimer_ = new QTimer(this);
    animationTimer_->setObjectName(QStringLiteral("Zeit1"));
    animationTimer_->setInterval(AnimationIntervalMs);
    connect(animationTimer_, &QTimer::timeout, this, &FrmSenden::AnimationStep);

    // The call starts from the event loop, as soon as the window is shown and idle.
    startTimer_ = new QTimer(this);
    startTimer_->setObjectName(QStringLiteral("Zeit2"));
    startTimer_->setInterval(1);
    startTimer_->setSingleShot(true);
    connect(startTimer_, &QTimer::timeout, this, &FrmSenden::StartCall);

    // A group's status line also says whom it calls: the window grows to the right by the
    // widest of these prefixes, so that the step after it is not cut.
    int extra = 0;
    for (qsizetype i = 0; i < calls_.size(); ++i) {
        extra = std::max(extra,
                         statusLine_->fontMetrics().horizontalAdvance(CallStatusPrefix(calls_, i)));
    }
    if (extra > 0) {
        QList<QWidget*> widened = {dragFrame_, statusFrame, statusLine_, cancelButton_};
        for (QLabel* caption : dragFrame_->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            widened << caption;
        }
        for (QWidget* element : widened) {
            element->resize(element->width() + extra, element->height());
        }
    }
    // Centred at its first size, 3120 twips wide; the final width is a little larger.
    ResizeTwips(this, 3120, 2265);
    setFixedSize(width() + extra, height());
    CentreWindow(this);
    ResizeTwips(this, 3180, 2265);
    setFixedSize(width() + extra, height());
    cancelButton_->setFocus();

    port_ = state_.Adapters.MakeSerialPort();
    plan_ = std::make_unique<CallPlan>(*state_.Adapters.Clock, *port_);
    connect(plan_.get(), &CallPlan::StatusChanged, this, [this](const QString& status) {
        ShowStatusText(statusLine_, status);
        AnnounceStatus(status);
        emit StatusChanged(status);
    });
    connect(plan_.get(), &CallPlan::AttemptStarted, this, [this] {
        if (!cancelled_) {
            animationTimer_->start();
        }
    });
    connect(plan_.get(), &CallPlan::ModemDialogueEnded, animationTimer_, &QTimer::stop);
    connect(plan_.get(), &CallPlan::Problem, this, [this](const QString& message) {
        ShowNormalPointer();
        // The call waits for nothing while a problem is told. The box belongs to the outermost
        // window: this one closes when the call has ended, often at once, and so may the
        // dialog that started it.
        QWidget* owner = this;
        while (owner->parentWidget() != nullptr) {
            owner = owner->parentWidget();
        }
        ShowMessage(state_, owner, message, MsgIcon::Stop);
    });
    connect(plan_.get(), &CallPlan::Finished, this, &FrmSenden::CallsEnded);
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
        started_ = true;
        startTimer_->start();
    }
}

bool FrmSenden::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        if (watched == animationPanel_) {
            ShowHourglass();
        } else if (watched == cancelButton_) {
            ShowNormalPointer();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FrmSenden::keyPressEvent(QKeyEvent* event) {
    // Esc presses the cancel button, as Enter does (it is the default button).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !callEnded_) {
        cancelButton_->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FrmSenden::closeEvent(QCloseEvent* event) {
    // A close request from the window manager means "stop the call"; the window closes itself
    // when the call has ended.
    if (!callEnded_) {
        event->ignore();
        cancelButton_->click();
        return;
    }
    QDialog::closeEvent(event);
}

void FrmSenden::StartCall() {
    startTimer_->stop();
    if (stopped_) {
        // Asked to stop before the first call began: nothing is sent.
        QList<PlannedOutcome> none;
        for (const PlannedCall& call : calls_) {
            none.append(PlannedOutcome{call.Label});
        }
        CallsEnded(none);
        return;
    }
    animationTimer_->start();
    plan_->Start(calls_, CallSetupFor(state_));
}

void FrmSenden::CallsEnded(const QList<PlannedOutcome>& outcomes) {
    outcomes_ = outcomes;
    // What the main window shows: the outcome of the last call that reached the modem.
    for (auto o = outcomes_.crbegin(); o != outcomes_.crend(); ++o) {
        if (o->What == PlannedOutcome::Kind::Called) {
            state_.Shared.LastOutcome = o->Outcome;
            break;
        }
    }
    // The password goes no further than the call.
    for (PlannedCall& call : calls_) {
        if (call.Request) {
            if (auto* reRegistration = std::get_if<ReRegistrationRequest>(&*call.Request)) {
                reRegistration->Password.fill(QLatin1Char(' '));
                reRegistration->Password.clear();
            }
        }
    }
    CloseWindow();
}

void FrmSenden::AnnounceStatus(const QString& status) {
    // A countdown is told when it starts; its end is the next step, told as every step is. A
    // screen reader that spoke each second would drown everything else.
    const bool countdown = IsRedialCountdown(status);
    const bool countdownGoesOn = countdown && countingDown_;
    countingDown_ = countdown;
    if (!countdownGoesOn) {
        announcer_->Announce(status);
    }
}

void FrmSenden::Cancel() {
    cancelled_ = true;
    animationTimer_->stop();
    plan_->Cancel();
}

void FrmSenden::StopNow() {
    stopped_ = true;
    cancelled_ = true;
    animationTimer_->stop();
    plan_->Stop();
}

void FrmSenden::ShowRing(int ring, bool shown) {
    if (ring >= 0 && ring < RingCount && rings_[ring] != shown) {
        rings_[ring] = shown;
        waves_->UpdateRing(ring);
    }
}

void FrmSenden::AnimationStep() {
    int& i = animationRing_;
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

void FrmSenden::CloseWindow() {
    callEnded_ = true;
    if (state_.Shared.Main != nullptr) {
        state_.Shared.Main->TransmissionWindowClosed();
    }
    animationTimer_->stop();
    QDialog::done(QDialog::Accepted);
    ShowNormalPointer();
}

}  // namespace rufblitz

// In this object rather than in one with every class's: what links a part gets only that part.
#include "moc_frmsenden.cpp"
