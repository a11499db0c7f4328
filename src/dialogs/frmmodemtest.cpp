// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/frmmodemtest.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "common/announcer.h"
#include "common/elements.h"
#include "common/helpcontext.h"
#include "common/programstate.h"
#include "common/twips.h"
#include "common/windowdrag.h"
#include "platform/serialport.h"

namespace rufblitz {

namespace {

// One button carries both captions. StartTest swaps them around the run, and CloseOrCancel goes by
// running_, not by the text.
const QString CancelCaption = QStringLiteral("Abbre&chen");
const QString CloseCaption = QStringLiteral("&Schließen");

// The room between the device line and the buttons, in twips: the dialogue above, what it means
// below, as tall as its text.
constexpr int RoomLeft = 150;
constexpr int RoomTop = 780;
constexpr int RoomWidth = 5040;
constexpr int RoomBottom = 4020;
constexpr int RoomGap = 90;
// What the dialogue keeps when a long text shows below it: ten lines.
constexpr int DialogueMinimum = 2040;

}  // namespace

FrmModemtest::FrmModemtest(ProgramState& state, const Settings& line, const QString& device,
                           QWidget* parent)
    : QDialog(parent), state_(state), line_(line), device_(device) {
    setObjectName(QStringLiteral("frmModemtest"));
    // It shows no title bar; this is the name a screen reader gives it.
    setWindowTitle(QStringLiteral("Modem testen"));
    MakeToolWindow(this);
    ResizeTwips(this, 5460, 4710);

    frame_ = MakeFrame3D(this, QStringLiteral("fraModemtest"), QStringLiteral("Modem testen"));
    QGroupBox* frame = frame_;
    PlaceTwips(frame, 60, 60, 5340, 4590);
    EnableWindowDrag(frame);

    deviceLabel_ = AddLabel(frame, QStringLiteral("lblGerät"), QString(), 150, 270, 5040, 450);
    deviceLabel_->setTextFormat(Qt::PlainText);
    deviceLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const LineTexts texts = LineTextsOf(line_);
    deviceLabel_->setText(QStringLiteral("Com%1: %2\n%3 Baud, %4 Datenbits, Parität %5, Stopbits "
                                         "%6, Handshake %7")
                              .arg(texts.Port, device_, texts.Baudrate, texts.Datenbits,
                                   texts.Paritaet, texts.Stopbits, texts.Handshake));

    dialogueBox_ = new QPlainTextEdit(frame);
    dialogueBox_->setObjectName(QStringLiteral("txtDialog"));
    dialogueBox_->setReadOnly(true);
    dialogueBox_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    dialogueBox_->setLineWrapMode(QPlainTextEdit::NoWrap);
    PlaceTwips(dialogueBox_, RoomLeft, RoomTop, RoomWidth, RoomBottom - RoomTop);
    SetHelpContext(dialogueBox_, HelpModemTest);
    dialogueBox_->setAccessibleName(QStringLiteral("Modemdialog"));

    // Plain text: a device path is shown as it is, never read as markup. Selectable, so that a
    // command it names can be copied.
    diagnosisLabel_ = AddLabel(frame, QStringLiteral("lblErgebnis"), QString(), RoomLeft,
                               RoomBottom, RoomWidth, 0);
    diagnosisLabel_->setTextFormat(Qt::PlainText);
    diagnosisLabel_->setWordWrap(true);
    diagnosisLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    diagnosisLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                             Qt::TextSelectableByKeyboard);
    ApplyDarkBlueText(diagnosisLabel_);
    // What the test found is heard as it shows, wherever the focus is.
    announcer_ = new Announcer(this, Announcer::InWindow);

    closeButton_ = AddButton(frame, QStringLiteral("cmdSchließen"), CloseCaption, 2640, 4110, 1200,
                             360, HelpModemTest);
    helpButton_ = AddButton(frame, QStringLiteral("cmdHilfe"), QStringLiteral("&Hilfe"), 3990, 4110,
                            1200, 360, HelpModemTest);
    closeButton_->setDefault(true);
    connect(closeButton_, &QPushButton::clicked, this, &FrmModemtest::CloseOrCancel);
    connect(helpButton_, &QPushButton::clicked, this, &FrmModemtest::ShowHelp);
    SetTabOrder({closeButton_, helpButton_, dialogueBox_});
    // Where a long diagnosis makes the window taller from.
    buttonTop_ = closeButton_->y();
    frameHeight_ = frame_->height();
    windowHeight_ = height();

    setWindowModality(Qt::ApplicationModal);
    port_ = state_.Adapters.MakeSerialPort();
    test_ = std::make_unique<ModemTest>(*state_.Adapters.Clock, *port_);
    connect(test_.get(), &ModemTest::DialogueChanged, dialogueBox_, &QPlainTextEdit::setPlainText);
    connect(test_.get(), &ModemTest::Finished, this, &FrmModemtest::TestEnded);

    // The test starts from the event loop, as soon as the window is shown and idle.
    startTimer_ = new QTimer(this);
    startTimer_->setSingleShot(true);
    startTimer_->setInterval(1);
    connect(startTimer_, &QTimer::timeout, this, &FrmModemtest::StartTest);

    CentreWindow(this);
    closeButton_->setFocus();
}

FrmModemtest::~FrmModemtest() = default;

void FrmModemtest::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window can get further show events, for instance after being hidden; the test must not
    // start again for them.
    if (!started_) {
        started_ = true;
        startTimer_->start();
    }
}

void FrmModemtest::ShowDiagnosis(const QString& text) {
    diagnosisLabel_->setText(text);
    announcer_->Announce(text);
    // The text takes the lines it needs at the foot of the room, the dialogue the rest but never
    // less than its minimum: a longer text makes the window taller, so that no line is cut.
    const int top = TwipsToPixelsY(RoomTop);
    const int textHeight =
        text.isEmpty() ? 0 : diagnosisLabel_->heightForWidth(diagnosisLabel_->width());
    const int gap = textHeight == 0 ? 0 : TwipsToPixelsY(RoomGap);
    const int taller = std::max(
        0, top + TwipsToPixelsY(DialogueMinimum) + gap + textHeight - TwipsToPixelsY(RoomBottom));
    const int bottom = TwipsToPixelsY(RoomBottom) + taller;
    const QRect place = diagnosisLabel_->geometry();
    diagnosisLabel_->setGeometry(place.x(), bottom - textHeight, place.width(), textHeight);
    dialogueBox_->setGeometry(dialogueBox_->x(), top, dialogueBox_->width(),
                              bottom - textHeight - gap - top);
    for (QPushButton* button : {closeButton_, helpButton_}) {
        button->move(button->x(), buttonTop_ + taller);
    }
    frame_->resize(frame_->width(), frameHeight_ + taller);
    const bool grows = windowHeight_ + taller > height();
    setFixedSize(width(), windowHeight_ + taller);
    // Still all on the screen.
    if (grows && screen() != nullptr) {
        const QRect screenRoom = screen()->availableGeometry();
        if (frameGeometry().bottom() > screenRoom.bottom()) {
            move(x(), std::max(screenRoom.top(),
                               y() - (frameGeometry().bottom() - screenRoom.bottom())));
        }
    }
}

void FrmModemtest::StartTest() {
    // Closed before its start: no test.
    if (!isVisible()) {
        return;
    }
    running_ = true;
    closeButton_->setText(CancelCaption);
    ShowDiagnosis(QStringLiteral("Das Modem wird getestet..."));
    test_->Start(line_, device_);
}

void FrmModemtest::TestEnded(const ModemTestResult& result) {
    result_ = result;
    running_ = false;
    closeButton_->setText(CloseCaption);
    ShowDiagnosis(result_.Diagnosis);
    if (closeWhenDone_) {
        done(QDialog::Rejected);
    }
}

void FrmModemtest::CloseOrCancel() {
    if (running_) {
        // Only stops the test: the window stays open and StartTest then shows the diagnosis.
        test_->Cancel();
        return;
    }
    accept();
}

void FrmModemtest::StopAndClose() {
    closeWhenDone_ = true;
    test_->Cancel();
}

void FrmModemtest::keyPressEvent(QKeyEvent* event) {
    if (running_ && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        StopAndClose();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FrmModemtest::closeEvent(QCloseEvent* event) {
    if (running_) {
        event->ignore();
        StopAndClose();
        return;
    }
    QDialog::closeEvent(event);
}

void FrmModemtest::ShowHelp() {
    ShowHelpTopic(state_, this, HelpModemTest);
}

}  // namespace rufblitz

// In this object rather than in one with every class's: what links a part gets only that part.
#include "moc_frmmodemtest.cpp"
