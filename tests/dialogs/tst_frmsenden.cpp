// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <memory>

#include "common/programstate.h"
#include "common/twips.h"
#include "dialogs/frmsenden.h"
#include "storage/log.h"
#include "storage/settings.h"
#include "support/accessibletree.h"
#include "support/dialogsupport.h"
#include "support/fakemainwindow.h"
#include "support/forwardingport.h"
#include "support/recordbytes.h"
#include "support/scriptedport.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

const QString Accepted = QStringLiteral("Funkruf wurde angenommen");
const QString Cancelled = QStringLiteral("Ruf wurde abgebrochen!");
const QString SettingsRejected = QStringLiteral(
    "Die Datei mit den Modemeinstellungen konnte nicht gefunden werden. Klicken Sie auf "
    "Optionen - Modem um Ihr Modem für die Verwendung mit Rufblitz einzurichten!");
const QString PortUnavailable =
    QStringLiteral("Der COM-Port kann nicht geöffnet werden! Prüfen Sie den Anschluß!");

QByteArray Field(const QString& text, int width) {
    return FixedField(text.toLatin1(), width);
}

QByteArray Record(const QString& name, const QString& date, const QString& time,
                  const QString& result, const QString& message) {
    return LogRecordBytes(name.toLatin1(), date.toLatin1(), time.toLatin1(), result.toLatin1(),
                          message.toLatin1());
}

enum Scenario { Busy, NoModem, OpenFailed, Unavailable, NoCarrierOnLogIn };

}  // namespace

class FrmSendenTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void elements();
    void pageSequence_data();
    void pageSequence();
    void portSettings_data();
    void portSettings();
    void failures_data();
    void failures();
    void cancelDuringPause_data();
    void cancelDuringPause();
    void pauseAcrossMidnight();
    void groupWithRedialCancelledInTheCountdown();
    void stepsAreAnnounced();
    void pauseIgnoresClockSteps_data();
    void pauseIgnoresClockSteps();
    void controlCharactersNeverReachTheModem_data();
    void controlCharactersNeverReachTheModem();
    void secondCallInSameRun();
    void reRegistrationSequence_data();
    void reRegistrationSequence();
    void reRegistrationErrorOnPassword();
    void animation();
    void pointerAndDragDuringCall();

  private:
    // Runs one call through the real window, in simulated time until it has closed; `before`
    // gets the window before it is shown, `after` once it has closed.
    void RunCall(const std::function<void(FrmSenden&)>& before = {},
                 const std::function<void(FrmSenden&)>& after = {});
    // The calls the log holds.
    qsizetype Logged() const { return ReadLog(state_->Paths.LogPath()).size(); }
    // Events as "<ms> <what>", the port's settings calls included.
    QStringList Stream() const;
    QLineEdit* Status(FrmSenden& w) { return w.findChild<QLineEdit*>("txtStatus"); }

    std::unique_ptr<TempProgramDir> dir_;
    std::unique_ptr<ProgramState> state_;
    SimulatedTime* time_ = nullptr;
    std::unique_ptr<SimulatedTime> timeHolder_;
    std::unique_ptr<ScriptedPort> port_;
    std::unique_ptr<FakeMainWindow> main_;
    // The re-registration a call runs when `reRegistration_` is set; otherwise the main window's
    // page.
    ReRegistrationRequest inputs_;
    bool reRegistration_ = false;
};

void FrmSendenTest::init() {
    dir_ = std::make_unique<TempProgramDir>();
    state_ = std::make_unique<ProgramState>();
    state_->Paths.ProgramDirectory = dir_->Path();
    QVERIFY(LoadSettings(state_->Paths.IniPath(), state_->Settings));
    timeHolder_ = std::make_unique<SimulatedTime>(*state_);
    time_ = timeHolder_.get();
    port_ = std::make_unique<ScriptedPort>(time_->clock);
    state_->Adapters.NewSerialPort = [this]() -> std::unique_ptr<SerialPort> {
        return std::make_unique<ForwardingPort>(*port_);
    };
    main_ = std::make_unique<FakeMainWindow>(*state_);
    main_->Name = QStringLiteral("Anna Muster");
    main_->Number->setText(QStringLiteral("1234567"));
    main_->Message->setText(QStringLiteral("123"));
    inputs_ = ReRegistrationRequest();
    reRegistration_ = false;
}

void FrmSendenTest::cleanup() {
    main_.reset();
    port_.reset();
    time_ = nullptr;
    timeHolder_.reset();
    state_.reset();
    dir_.reset();
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void FrmSendenTest::RunCall(const std::function<void(FrmSenden&)>& before,
                            const std::function<void(FrmSenden&)>& after) {
    FrmSenden w(*state_, reRegistration_ ? CallRequest(inputs_) : CallRequest(main_->Page()));
    if (before) {
        before(w);
    }
    w.show();
    QVERIFY(time_->RunUntil([&w] { return !w.CallsRunning(); }));
    QVERIFY(!w.isVisible());
    // A problem's box runs on the event loop and belongs to the window: it is answered before
    // the window goes.
    WaitFor(
        [&w] {
            const QList<QMessageBox*> boxes = w.findChildren<QMessageBox*>();
            return std::none_of(boxes.cbegin(), boxes.cend(),
                                [](const QMessageBox* box) { return box->isVisible(); });
        },
        5000);
    if (after) {
        after(w);
    }
}

QStringList FrmSendenTest::Stream() const {
    QStringList out;
    for (const ScriptedPort::Event& e : port_->Events) {
        out << QString::number(e.atMs) + QLatin1Char(' ') + e.what;
    }
    return out;
}

void FrmSendenTest::elements() {
    FrmSenden w(*state_, main_->Page());
    QCOMPARE(w.objectName(), QStringLiteral("frmSenden"));
    QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(w.size(), QSize(TwipsToPixelsX(3180), TwipsToPixelsY(2265)));
    // Centred at its first width, then widened to the right.
    const QRect screen = w.screen()->geometry();
    QCOMPARE(w.x(), screen.left() + (screen.width() - TwipsToPixelsX(3120)) / 2);
    QCOMPARE(w.palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));

    auto* frame = w.findChild<QGroupBox*>("Frame3D1");
    QVERIFY(frame);
    QCOMPARE(frame->title(), QStringLiteral("Ruf senden..."));
    QCOMPARE(frame->geometry(),
             QRect(TwipsToPixelsX(45), 0, TwipsToPixelsX(3015), TwipsToPixelsY(1815)));
    auto* panel = frame->findChild<QFrame*>("Panel3D1");
    QVERIFY(panel);
    QCOMPARE(panel->geometry(), QRect(TwipsToPixelsX(240), TwipsToPixelsY(240),
                                      TwipsToPixelsX(1215), TwipsToPixelsY(975)));
    const QStringList names = {"Bezeichnung1_0", "Bezeichnung1_1", "Bezeichnung2"};
    const QStringList texts = {"Ihr Ruf wird", "momentan", "gesendet!"};
    for (int i = 0; i < 3; ++i) {
        auto* label = frame->findChild<QLabel*>(names[i]);
        QVERIFY2(label, qPrintable(names[i]));
        QCOMPARE(label->text(), texts[i]);
        QCOMPARE(label->alignment(), Qt::Alignment(Qt::AlignCenter));
        QCOMPARE(label->geometry(), QRect(TwipsToPixelsX(1560), TwipsToPixelsY(360 + 240 * i),
                                          TwipsToPixelsX(1335), TwipsToPixelsY(255)));
    }
    auto* cancel = frame->findChild<QPushButton*>("cmdAbbrechen");
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), QStringLiteral("Rufen a&bbrechen"));
    QVERIFY(cancel->isDefault());
    auto* status = w.findChild<QGroupBox*>("fmeStatus");
    QVERIFY(status);
    QCOMPARE(status->geometry(), QRect(TwipsToPixelsX(45), TwipsToPixelsY(1800),
                                       TwipsToPixelsX(3015), TwipsToPixelsY(375)));
    QVERIFY(status->findChild<QLineEdit*>("txtStatus"));
    QCOMPARE(w.VisibleRing(), -1);

    auto* zeit1 = w.findChild<QTimer*>("Zeit1");
    auto* zeit2 = w.findChild<QTimer*>("Zeit2");
    QVERIFY(zeit1 && zeit2);
    QCOMPARE(zeit1->interval(), 200);
    QVERIFY(!zeit1->isActive());
    QCOMPARE(zeit2->interval(), 1);
    // Nothing happens before the window is shown.
    QTest::qWait(20);
    QVERIFY(port_->Events.isEmpty());
}

void FrmSendenTest::pageSequence_data() {
    QTest::addColumn<QString>("initstring");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("expected");

    // Tone dialling waits 7 s before PauseRuf (3 s); each reply comes 50 ms after its command.
    QTest::newRow("tone") << "ATDT"
                          << "123"
                          << QStringList{"0 port:2",
                                         "0 settings:2400,N,8,1",
                                         "0 handshaking:0",
                                         "0 rts:0",
                                         "0 open",
                                         "0 write:ATZ\r",
                                         "1050 write:ATDT016811234567;\r",
                                         "11100 write:ATDT#;\r",
                                         "13150 write:ATDT123#;\r",
                                         "15200 write:ATH0\r",
                                         "15250 close"};
    QTest::newRow("pulse, message trimmed") << "ATDP"
                                            << "  1 2-(3)U "
                                            << QStringList{"0 port:2",
                                                           "0 settings:2400,N,8,1",
                                                           "0 handshaking:0",
                                                           "0 rts:0",
                                                           "0 open",
                                                           "0 write:ATZ\r",
                                                           "1050 write:ATDP016811234567;\r",
                                                           "4100 write:ATDT#;\r",
                                                           "6150 write:ATDT1 2-(3)U#;\r",
                                                           "8200 write:ATH0\r",
                                                           "8250 close"};
    QTest::newRow("empty message") << "ATDP"
                                   << "   "
                                   << QStringList{"0 port:2",
                                                  "0 settings:2400,N,8,1",
                                                  "0 handshaking:0",
                                                  "0 rts:0",
                                                  "0 open",
                                                  "0 write:ATZ\r",
                                                  "1050 write:ATDP016811234567;\r",
                                                  "4100 write:ATDT#;\r",
                                                  "6150 write:ATDT#;\r",
                                                  "8200 write:ATH0\r",
                                                  "8250 close"};
}

void FrmSendenTest::pageSequence() {
    QFETCH(QString, initstring);
    QFETCH(QString, message);
    QFETCH(QStringList, expected);
    state_->Settings.Initstring = initstring;
    state_->Settings.PauseRuf = 3;
    main_->Message->setText(message);

    QStringList statuses;
    QList<int> cursors;  // where each status text is shown from
    RunCall([&](FrmSenden& w) {
        time_->OnEveryStep([&, status = Status(w)] {
            if (statuses.isEmpty() || statuses.last() != status->text()) {
                statuses << status->text();
                cursors << status->cursorPosition();
            }
        });
    });

    QCOMPARE(Stream(), expected);
    QCOMPARE(statuses, (QStringList{"Modem wird initialisiert", "Verbindungsaufbau - Empfänger",
                                    "Eingabe abwarten", "DTMF anmelden", "Message senden",
                                    "Verbindungsabbau"}));
    // A text longer than the box shows its beginning.
    QCOMPARE(cursors, QList<int>(statuses.size(), 0));
    QCOMPARE(state_->Shared.OutcomeText(), Accepted);
    // The call's number, as its trace names it.
    QVERIFY(dir_->Read("LETZTERRUF.TXT").contains("Ruf an Anna Muster (1234567)\n"));
    QCOMPARE(Logged(), 1);
    QCOMPARE(main_->ResultTag, QStringLiteral("frmSenden"));
    const qint64 end = port_->Events.last().atMs;
    const QString time = QTime(10, 0).addMSecs(end).toString("hh:mm:ss");
    QCOMPARE(dir_->Read("LOG.DAT"),
             Record("Anna Muster", "22.12.2026", time, Accepted, message.trimmed()));
}

void FrmSendenTest::portSettings_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("parity");
    QTest::addColumn<QString>("handshake");
    QTest::addColumn<QStringList>("expected");  // the configuration events; empty: rejected

    QTest::newRow("keine, kein") << "2"
                                 << "keine"
                                 << "kein"
                                 << QStringList{"port:2", "settings:2400,N,8,1", "handshaking:0",
                                                "rts:0"};
    QTest::newRow("ungerade, Xon/Xoff")
        << "1"
        << "ungerade"
        << "Xon/Xoff" << QStringList{"port:1", "settings:2400,O,8,1", "handshaking:1", "rts:0"};
    QTest::newRow("gerade, RTS/CTS")
        << "3"
        << "gerade"
        << "RTS/CTS" << QStringList{"port:3", "settings:2400,E,8,1", "handshaking:2", "rts:1"};
    QTest::newRow("Markierung, RTS+Xon/Xoff")
        << "4"
        << "Markierung"
        << "RTS+Xon/Xoff" << QStringList{"port:4", "settings:2400,M,8,1", "handshaking:3", "rts:1"};
    QTest::newRow("Leerzeichen, unknown handshake")
        << "2"
        << "Leerzeichen"
        << "irgendwas" << QStringList{"port:2", "settings:2400,S,8,1", "handshaking:0", "rts:0"};
    QTest::newRow("unknown parity") << "2"
                                    << "keiner"
                                    << "kein" << QStringList{};
    QTest::newRow("port out of range") << "5"
                                       << "keine"
                                       << "kein" << QStringList{};
    QTest::newRow("port not a number") << "COM2"
                                       << "keine"
                                       << "kein" << QStringList{};
}

void FrmSendenTest::portSettings() {
    QFETCH(QString, port);
    QFETCH(QString, parity);
    QFETCH(QString, handshake);
    QFETCH(QStringList, expected);
    // As the settings file holds them.
    dir_->Write(
        "Rufblitz.INI",
        QStringLiteral("[Modem]\r\nPort=%1\r\nParitaet=%2\r\nHandshake=%3\r\nPauseRuf=0\r\n")
            .arg(port, parity, handshake)
            .toLatin1());
    QVERIFY(LoadSettings(state_->Paths.IniPath(), state_->Settings));
    state_->Shared.LastOutcome = CallOutcome::NoAnswer;  // the last call's

    MessageBoxAnswerer answerer;
    if (expected.isEmpty()) {
        answerer.Answer(QMessageBox::Ok);
    }
    RunCall();

    QCOMPARE(main_->ResultTag, QStringLiteral("frmSenden"));
    if (expected.isEmpty()) {
        QCOMPARE(answerer.Texts(), QStringList{SettingsRejected});
        QCOMPARE(answerer.Icons(), QList<QMessageBox::Icon>{QMessageBox::Critical});
        QVERIFY(port_->Writes().isEmpty());
        // Settings that make no port are refused before the port hears of them.
        QVERIFY(port_->Events.isEmpty());
        QVERIFY(!QFile::exists(dir_->File("LOG.DAT")));
        QCOMPARE(state_->Shared.OutcomeText(), QStringLiteral("Gegenstelle antwortete nicht!"));
        QCOMPARE(Logged(), 0);
        return;
    }
    QStringList configuration;
    for (const ScriptedPort::Event& e : port_->Events) {
        if (e.what == "open") {
            break;
        }
        configuration << e.what;
    }
    QCOMPARE(configuration, expected);
    QVERIFY(answerer.Texts().isEmpty());
    QCOMPARE(state_->Shared.OutcomeText(), Accepted);
}

void FrmSendenTest::failures_data() {
    QTest::addColumn<int>("scenario");
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<QString>("result");  // logged and shown; empty: nothing logged
    QTest::addColumn<qint64>("closedAtMs");
    QTest::addColumn<QString>("messageBox");

    QTest::newRow("BUSY on dial") << int(Busy) << QStringList{"ATZ\r", "ATDP016811234567;\r"}
                                  << "Gegenstelle war besetzt!" << qint64(1100) << "";
    // The limit is measured in whole seconds: more than 5 s have passed at 6 s.
    QTest::newRow("no modem") << int(NoModem) << QStringList{"ATZ\r"} << "Modem antwortete nicht!"
                              << qint64(6000) << "";
    QTest::newRow("open failed otherwise")
        << int(OpenFailed) << QStringList{"ATZ\r"} << "Modem antwortete nicht!" << qint64(-1) << "";
    QTest::newRow("device unavailable")
        << int(Unavailable) << QStringList{} << "" << qint64(-1) << PortUnavailable;
    QTest::newRow("NO CARRIER on log-in")
        << int(NoCarrierOnLogIn) << QStringList{"ATZ\r", "ATDP016811234567;\r", "ATDT#;\r"}
        << "Konnte keine Verbindung herstellen!" << qint64(2130) << "";
}

void FrmSendenTest::failures() {
    QFETCH(int, scenario);
    QFETCH(QStringList, writes);
    QFETCH(QString, result);
    QFETCH(qint64, closedAtMs);
    QFETCH(QString, messageBox);
    state_->Settings.Initstring = QStringLiteral("ATDP");
    state_->Settings.PauseRuf = 1;
    state_->Shared.LastOutcome = CallOutcome::NoAnswer;  // the last call's
    switch (scenario) {
        case Busy:
            port_->OnCommand("ATDP", {{50, "\r\nBUSY\r\n"}});
            break;
        case NoModem:
            port_->SetSilent(true);
            break;
        case OpenFailed:
            port_->SetOpenResult(OpenResult::Failed);
            break;
        case Unavailable:
            port_->SetOpenResult(OpenResult::DeviceUnavailable);
            break;
        case NoCarrierOnLogIn:
            port_->OnCommand("ATDT#", {{30, "\r\nNO CARRIER\r\n"}});
            break;
    }
    MessageBoxAnswerer answerer;
    if (!messageBox.isEmpty()) {
        answerer.Answer(QMessageBox::Ok);
    }
    RunCall();

    QCOMPARE(port_->Writes(), writes);
    QCOMPARE(answerer.Texts(), messageBox.isEmpty() ? QStringList{} : QStringList{messageBox});
    QCOMPARE(main_->ResultTag, QStringLiteral("frmSenden"));
    if (result.isEmpty()) {
        QVERIFY(!QFile::exists(dir_->File("LOG.DAT")));
        QCOMPARE(state_->Shared.OutcomeText(), QStringLiteral("Gegenstelle antwortete nicht!"));
        QCOMPARE(Logged(), 0);
        return;
    }
    QCOMPARE(state_->Shared.OutcomeText(), result);
    QCOMPARE(Logged(), 1);
    const QByteArray log = dir_->Read("LOG.DAT");
    QCOMPARE(log.size(), 95);
    QCOMPARE(log.left(20), Field("Anna Muster", 20));
    QCOMPARE(log.mid(38, 40), Field(result, 40));
    QCOMPARE(log.mid(78, 15), Field("123", 15));
    if (closedAtMs >= 0) {
        QCOMPARE(port_->Events.last().what, QStringLiteral("close"));
        QCOMPARE(port_->Events.last().atMs, closedAtMs);
    }
    QVERIFY(!port_->IsOpen());
}

void FrmSendenTest::cancelDuringPause_data() {
    QTest::addColumn<QString>("means");
    QTest::newRow("click") << "click";
    QTest::newRow("Enter") << "Enter";
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("Alt+B") << "Alt+B";
    QTest::newRow("window closed") << "close";
}

void FrmSendenTest::cancelDuringPause() {
    QFETCH(QString, means);
    state_->Settings.PauseRuf =
        3;  // tone: dial OK at 1100, 7 s for tone dialling until 8100, PauseRuf until 11100

    bool pressed = false;
    RunCall([&](FrmSenden& w) {
        time_->After(9000, [&] {
            // The offscreen platform does not activate windows by itself; access keys need it.
            QApplication::setActiveWindow(&w);
            auto* button = w.findChild<QPushButton*>("cmdAbbrechen");
            QWidget* target = w.focusWidget() != nullptr ? w.focusWidget() : &w;
            if (means == "click") {
                QTest::mouseClick(button, Qt::LeftButton);
            } else if (means == "Enter") {
                QTest::keyClick(target, Qt::Key_Return);
            } else if (means == "Esc") {
                QTest::keyClick(target, Qt::Key_Escape);
            } else if (means == "Alt+B") {
                QTest::keyClick(target, Qt::Key_B, Qt::AltModifier);
                // An access key shows the button pressed for a moment, then clicks it.
                QTRY_VERIFY(w.Plan().Sequence().CancelRequested());
            } else {
                QVERIFY(!w.close());
            }
            QVERIFY(w.isVisible());
            QVERIFY(w.Plan().Sequence().CancelRequested());
            QVERIFY(!w.findChild<QTimer*>("Zeit1")->isActive());
            pressed = true;
        });
    });

    QVERIFY(pressed);
    // The pause runs out, the log-in is still written, then its wait sees the request.
    const QStringList stream = Stream();
    QCOMPARE(stream.mid(stream.size() - 2), (QStringList{"11100 write:ATDT#;\r", "11100 close"}));
    QCOMPARE(state_->Shared.OutcomeText(), Cancelled);
    QCOMPARE(dir_->Read("LOG.DAT").mid(38, 40), Field(Cancelled, 40));
    QCOMPARE(Logged(), 1);
}

// A group's calls in one window: the status line names whom it calls, counts down to the next
// attempt, and the cancel button stops the countdown and every call still to come.
void FrmSendenTest::groupWithRedialCancelledInTheCountdown() {
    state_->Settings.Wahlversuche = 2;
    state_->Settings.Wahlabstand = 60;
    port_->OnCommand("ATDT0", {{50, "ATDT016811234567;\r"}, {1000, "\r\nBUSY\r\n"}});
    PageRequest first{"1234567", "1", false, "Meier"};
    PageRequest second{"7654321", "2", false, "Anna Schulz"};
    FrmSenden w(*state_, QList<PlannedCall>{{"Meier", first}, {"Anna Schulz", second}});
    QStringList shown;
    connect(&w, &FrmSenden::StatusChanged, this, [&](const QString& status) {
        shown << status;
        QCOMPARE(Status(w)->text(), status);
        // The whole text is seen, name and step; a line edit keeps 2 pixels on either side.
        QVERIFY2(Status(w)->fontMetrics().horizontalAdvance(status) + 4 <= Status(w)->width(),
                 qPrintable(status));
        QVERIFY(w.rect().contains(QRect(Status(w)->mapTo(&w, QPoint()), Status(w)->size())));
        if (status == "Meier (1 von 2): Wahlwiederholung in 58 s") {
            // The animation rests while nothing is dialled.
            QVERIFY(!w.findChild<QTimer*>("Zeit1")->isActive());
            QTest::mouseClick(w.findChild<QPushButton*>("cmdAbbrechen"), Qt::LeftButton);
        }
    });
    w.show();
    QVERIFY(time_->RunUntil([&w] { return !w.CallsRunning(); }));
    QVERIFY(!w.isVisible());
    QCOMPARE(shown.first(), QStringLiteral("Meier (1 von 2): Modem wird initialisiert"));
    QVERIFY(shown.contains("Meier (1 von 2): Wahlwiederholung in 60 s"));
    QCOMPARE(shown.last(), QStringLiteral("Meier (1 von 2): Wahlwiederholung in 58 s"));
    const QList<PlannedOutcome> outcomes = w.Outcomes();
    QCOMPARE(outcomes.size(), 2);
    QCOMPARE(outcomes[0].Outcome, CallOutcome::Busy);
    QCOMPARE(outcomes[1].What, PlannedOutcome::Kind::NotCalled);
    QCOMPARE(port_->Writes().filter("ATDT0").size(), 1);
    QCOMPARE(Logged(), 1);
}

// A screen reader hears each step as the status line shows it, without the focus moving there;
// of the redial countdown only its start, and its end as the next attempt's first step.
void FrmSendenTest::stepsAreAnnounced() {
    state_->Settings.Wahlversuche = 2;
    state_->Settings.Wahlabstand = 5;
    port_->OnCommand("ATDT0", {{50, "ATDT016811234567;\r"}, {1000, "\r\nBUSY\r\n"}});
    FrmSenden w(*state_, main_->Page());
    QStringList shown;
    connect(&w, &FrmSenden::StatusChanged, this, [&](const QString& status) {
        shown << status;
        if (status == "Modem wird initialisiert" && shown.size() > 1) {
            // The second attempt goes through.
            port_->OnCommand("ATDT0", {{50, "ATDT016811234567;\r"}, {1000, "\r\nOK\r\n"}});
        }
    });
    AccessibilityEvents events;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QVERIFY(time_->RunUntil([&w] { return !w.CallsRunning(); }));
    QCOMPARE(state_->Shared.OutcomeText(), Accepted);
    const QStringList countdown = {"Wahlwiederholung in 5 s", "Wahlwiederholung in 4 s",
                                   "Wahlwiederholung in 3 s", "Wahlwiederholung in 2 s",
                                   "Wahlwiederholung in 1 s"};
    const qsizetype counted = shown.indexOf(countdown.first());
    QVERIFY(counted > 0);
    QCOMPARE(shown.mid(counted, countdown.size()), countdown);
    QCOMPARE(shown.at(counted + countdown.size()), QStringLiteral("Modem wird initialisiert"));
    QStringList expected = shown;
    expected.remove(counted + 1, countdown.size() - 1);
    const QStringList heard = events.TakeAnnouncements();
    QCOMPARE(heard, expected);
    for (const char* step : {"Modem wird initialisiert", "Eingabe abwarten", "Verbindungsabbau"}) {
        QVERIFY2(heard.contains(QString::fromUtf8(step)), step);
    }
    // Told from the window's status bar, around the status line.
    QAccessibleInterface* notification =
        QAccessible::queryAccessibleInterface(w.findChild<QLabel*>("lblAnsage"));
    QVERIFY(notification != nullptr);
    QCOMPARE(notification->parent()->role(), QAccessible::StatusBar);
    QCOMPARE(notification->parent()->object(), Status(w)->parentWidget());
}

void FrmSendenTest::pauseAcrossMidnight() {
    // The reset's OK comes at 23:59:59.550; the pause after the reset and then PauseRuf run across
    // midnight.
    timeHolder_->clock.Set(QDateTime(QDate(2026, 12, 22), QTime(23, 59, 59, 500)));
    state_->Settings.Initstring = QStringLiteral("ATDP");
    state_->Settings.PauseRuf = 4;
    RunCall();
    QCOMPARE(port_->WriteTime(1), qint64(1050));
    QCOMPARE(port_->WriteTime(2), qint64(5100));
    QCOMPARE(state_->Shared.OutcomeText(), Accepted);
    QCOMPARE(dir_->Read("LOG.DAT").mid(20, 18), QByteArray("23.12.202600:00:08"));
}

void FrmSendenTest::pauseIgnoresClockSteps_data() {
    QTest::addColumn<qint64>("stepMs");
    QTest::newRow("back an hour (daylight saving ends)") << qint64(-3'600'000);
    QTest::newRow("forward an hour (daylight saving starts)") << qint64(3'600'000);
    QTest::newRow("back a day") << qint64(-86'400'000);
    QTest::newRow("no step") << qint64(0);
}

void FrmSendenTest::pauseIgnoresClockSteps() {
    // The wall clock jumps 5 s into the 20-s PauseRuf; the log-in is still sent 20 s after the
    // dial's OK, as without the jump.
    QFETCH(qint64, stepMs);
    state_->Settings.Initstring = QStringLiteral("ATDP");
    state_->Settings.PauseRuf = 20;
    bool stepped = false;
    time_->OnEveryStep([&] {
        if (!stepped && time_->clock.ElapsedMs() >= 1100 + 5000) {
            stepped = true;
            time_->clock.Set(time_->clock.Exact().addMSecs(stepMs));
        }
    });
    RunCall();
    QVERIFY(stepped);
    QCOMPARE(port_->WriteTime(1), qint64(1050));
    QCOMPARE(port_->WriteTime(2), qint64(21100));
    QCOMPARE(state_->Shared.OutcomeText(), Accepted);
}

void FrmSendenTest::controlCharactersNeverReachTheModem_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("reRegistration");
    QTest::addColumn<QString>("told");

    const QString tail = QStringLiteral(" enthält ein Steuerzeichen! Der Ruf wird nicht gesendet.");
    // A CR in the number made the rest a command of its own (auto-answer).
    QTest::newRow("number") << "number"
                            << "\rATS0=1" << false << "Die Rufnummer" + tail;
    QTest::newRow("message") << "message"
                             << "12\x1b" << false << "Die Nachricht" + tail;
    QTest::newRow("Initstring") << "Initstring"
                                << "ATX4\003DT" << false
                                << "Der Initstring der Grundeinstellungen" + tail;
    QTest::newRow("Modeminit") << "Modeminit"
                               << "AT+FCLASS=1\rATS0=1" << false
                               << "Die Modem-Initialisierung der Grundeinstellungen" + tail;
    QTest::newRow("Modeminit, re-registration")
        << "Modeminit"
        << "AT\x1b" << true << "Die Modem-Initialisierung der Grundeinstellungen" + tail;
    QTest::newRow("Rufnummer") << "Rufnummer"
                               << "0168\1771" << false
                               << "Die SCALL-Rufnummer der Grundeinstellungen" + tail;
    QTest::newRow("UmbNummer") << "UmbNummer"
                               << "01680\n"
                               << true << "Die Umbuchungsrufnummer der Grundeinstellungen" + tail;
    QTest::newRow("own number") << "own"
                                << "123\t567" << true << "Die Empfängernummer" + tail;
    QTest::newRow("password") << "password"
                              << "9\r87" << true << "Das Paßwort" + tail;
    QTest::newRow("postal code") << "postal"
                                 << "1\r345" << true << "Die Postleitzahl" + tail;
}

void FrmSendenTest::controlCharactersNeverReachTheModem() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, reRegistration);
    QFETCH(QString, told);

    Settings& s = state_->Settings;
    inputs_.OwnNumber = "1234567";
    inputs_.Password = "9876";
    inputs_.PostalCode = "12345";
    const QHash<QString, std::function<void()>> put{
        {"number", [&] { main_->Number->setText(text); }},
        {"message", [&] { main_->Message->setText(text); }},
        {"Initstring", [&] { s.Initstring = text; }},
        {"Modeminit", [&] { s.Modeminit = text; }},
        {"Rufnummer", [&] { s.Rufnummer = text; }},
        {"UmbNummer", [&] { s.UmbNummer = text; }},
        {"own", [&] { inputs_.OwnNumber = text; }},
        {"password", [&] { inputs_.Password = text; }},
        {"postal", [&] { inputs_.PostalCode = text; }},
    };
    put[field]();
    QVERIFY(!main_->Number->text().isEmpty());
    reRegistration_ = reRegistration;
    state_->Shared.LastOutcome = CallOutcome::NoAnswer;  // the last call's

    MessageBoxAnswerer answerer;
    answerer.Answer(QMessageBox::Ok);
    RunCall();
    QCOMPARE(answerer.Texts(), QStringList{told});
    QCOMPARE(answerer.Icons(), QList<QMessageBox::Icon>{QMessageBox::Critical});
    // Refused before the call: the port never opened, nothing logged, the outcome as it was.
    for (const ScriptedPort::Event& e : port_->Events) {
        QVERIFY2(e.what != "open" && !e.what.startsWith("write:"), qPrintable(e.what));
    }
    QVERIFY(!QFile::exists(dir_->File("LOG.DAT")) || dir_->Read("LOG.DAT").isEmpty());
    QCOMPARE(Logged(), 0);
    QCOMPARE(state_->Shared.OutcomeText(), QStringLiteral("Gegenstelle antwortete nicht!"));
}

void FrmSendenTest::secondCallInSameRun() {
    state_->Settings.Initstring = QStringLiteral("ATDP");
    state_->Settings.PauseRuf = 0;

    port_->OnCommand("ATDP", {{50, "\r\nBUSY\r\n"}});
    RunCall();
    QCOMPARE(state_->Shared.OutcomeText(), QStringLiteral("Gegenstelle war besetzt!"));

    // The next call is not stopped by anything left from the last.
    main_->ResultTag = "Hauptform";
    RunCall();
    QCOMPARE(state_->Shared.OutcomeText(), Accepted);
    QCOMPARE(main_->ResultTag, QStringLiteral("frmSenden"));

    // An early stop leaves the last outcome as it was and logs nothing.
    state_->Settings.Paritaet = std::nullopt;  // a parity none of the five
    MessageBoxAnswerer answerer;
    answerer.Answer(QMessageBox::Ok);
    RunCall();
    QCOMPARE(answerer.Texts(), QStringList{SettingsRejected});
    QCOMPARE(state_->Shared.OutcomeText(), Accepted);
    QCOMPARE(Logged(), 2);
    const QByteArray log = dir_->Read("LOG.DAT");
    QCOMPARE(log.size(), 2 * 95);
    QCOMPARE(log.mid(38, 40), Field("Gegenstelle war besetzt!", 40));
    QCOMPARE(log.mid(95 + 38, 40), Field(Accepted, 40));
}

void FrmSendenTest::reRegistrationSequence_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("sent");
    QTest::newRow("cut to four") << "98765"
                                 << "9876";
    QTest::newRow("short as it is") << "98"
                                    << "98";
}

void FrmSendenTest::reRegistrationSequence() {
    QFETCH(QString, password);
    QFETCH(QString, sent);
    reRegistration_ = true;
    state_->Settings.PauseUmb = 4;
    state_->Settings.Rufnummer = QStringLiteral("09999");  // not used here
    inputs_.OwnNumber = QStringLiteral(" 7654321 ");
    inputs_.Password = password;
    inputs_.PostalCode = QStringLiteral(" 12345 ");

    QStringList statuses;
    QList<bool> flags;  // the call's record names the own number
    QString buffer;
    RunCall(
        [&](FrmSenden& w) {
            time_->OnEveryStep([&, status = Status(w)] {
                if (statuses.isEmpty() || statuses.last() != status->text()) {
                    statuses << status->text();
                    const QList<LogRecord> log = ReadLog(state_->Paths.LogPath());
                    flags << (!log.isEmpty() && log.last().Name.trimmed() == "7654321");
                }
            });
        },
        [&](FrmSenden& w) { buffer = w.Plan().Sequence().ResponseBuffer(); });

    const QStringList stream = Stream();
    QCOMPARE(stream.mid(5),
             (QStringList{"0 write:ATZ\r", "1050 write:ATDT016807654321;\r", "12100 write:ATDT#;\r",
                          "14150 write:ATDT" + sent + "#;\r", "16200 write:ATDT12345#;\r",
                          "18250 write:ATH0\r", "18300 close"}));
    QCOMPARE(statuses, (QStringList{"Modem wird initialisiert", "Verbindungsaufbau - Empfänger",
                                    "Eingabe abwarten", "DTMF anmelden", "Legitimation senden",
                                    "PLZ senden", "Verbindungsabbau"}));
    QCOMPARE(flags, QList<bool>(7, true));
    QCOMPARE(state_->Shared.OutcomeText(), Accepted);
    QVERIFY(dir_->Read("LETZTERRUF.TXT").contains("Umbuchung von 7654321\n"));
    const QByteArray log = dir_->Read("LOG.DAT");
    QCOMPARE(log, Record("7654321", "22.12.2026", "10:00:18", Accepted, "Umb. in 12345"));
    QVERIFY(!buffer.contains(sent));
}

void FrmSendenTest::reRegistrationErrorOnPassword() {
    reRegistration_ = true;
    state_->Settings.Initstring = QStringLiteral("ATDP");
    state_->Settings.PauseUmb = 0;
    inputs_.OwnNumber = QStringLiteral("7654321");
    inputs_.Password = QStringLiteral("4711");
    inputs_.PostalCode = QStringLiteral("12345");
    port_->OnCommand("ATDT4711", {{40, "\r\nERROR\r\n"}});

    QStringList statuses;
    QString buffer;
    RunCall(
        [&](FrmSenden& w) {
            time_->OnEveryStep([&, status = Status(w)] { statuses << status->text(); });
        },
        [&](FrmSenden& w) { buffer = w.Plan().Sequence().ResponseBuffer(); });

    QCOMPARE(port_->Writes(),
             (QStringList{"ATZ\r", "ATDP016807654321;\r", "ATDT#;\r", "ATDT4711#;\r"}));
    QCOMPARE(port_->Events.last().what, QStringLiteral("close"));
    const QString error = QStringLiteral("Fehler: Modem berichtete Fehler!");
    QCOMPARE(state_->Shared.OutcomeText(), error);
    QCOMPARE(dir_->Read("LOG.DAT"),
             Record("7654321", "22.12.2026", "10:00:03", error, "Umb. in 12345"));
    // The password reaches the modem and nothing else.
    QVERIFY(!buffer.contains("4711"));
    QVERIFY(!statuses.join('|').contains("4711"));
    QVERIFY(!state_->Shared.OutcomeText().contains("4711"));
}

void FrmSendenTest::animation() {
    // A modem that never answers keeps the call busy; each pass takes a little real time so
    // that the (sped-up) animation timer gets to tick during the wait.
    port_->SetSilent(true);
    FrmSenden::SetAnimationRing(3);
    QList<int> visible;
    QList<int> index;
    QList<QImage> pictures;

    auto run = [&] {
        RunCall([&](FrmSenden& w) {
            auto* zeit1 = w.findChild<QTimer*>("Zeit1");
            zeit1->setInterval(1);
            connect(zeit1, &QTimer::timeout, &w, [&] {
                visible << w.VisibleRing();
                index << FrmSenden::AnimationRing();
                if (pictures.size() < 8) {
                    pictures << w.findChild<QFrame*>("Panel3D1")->grab().toImage();
                }
            });
            time_->OnEveryStep([] { QThread::usleep(1200); });
        });
    };
    run();
    QVERIFY2(visible.size() >= 12, qPrintable(QString::number(visible.size())));

    // From index 3: nothing shown at the first tick, then ring 0 and outward one ring a tick.
    for (int k = 0; k < visible.size(); ++k) {
        const int expected = k == 0 ? -1 : (k - 1) % 5;
        QCOMPARE(visible[k], expected);
    }

    // What is drawn is one red ring of that ring's size about the antenna's top.
    const double cx = TwipsToPixelsX(607);
    const double cy = TwipsToPixelsY(307);
    for (int k = 0; k < pictures.size(); ++k) {
        const QImage& img = pictures[k];
        const double dpr = img.devicePixelRatio();
        int red = 0;
        const double radius = visible[k] < 0 ? 0 : TwipsToPixelsX(135 + 120 * visible[k]) / 2.0;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c.red() < 200 || c.green() > 80 || c.blue() > 80) {
                    continue;
                }
                ++red;
                const double d = std::hypot(x / dpr - cx, y / dpr - cy);
                QVERIFY2(std::abs(d - radius) <= 2.5,
                         qPrintable(QString("tick %1: red at distance %2, ring radius %3")
                                        .arg(k)
                                        .arg(d)
                                        .arg(radius)));
            }
        }
        QCOMPARE(red > 0, visible[k] >= 0);
    }

    // The index carries over to the next window, whose rings start hidden.
    const int carried = FrmSenden::AnimationRing();
    visible.clear();
    index.clear();
    {
        FrmSenden w(*state_, main_->Page());
        QCOMPARE(w.VisibleRing(), -1);
    }
    run();
    QVERIFY(!index.isEmpty());
    QCOMPARE(index.first(), (carried + 1) % 5);
}

void FrmSendenTest::pointerAndDragDuringCall() {
    state_->Settings.PauseRuf = 0;
    bool checked = false;
    RunCall([&](FrmSenden& w) {
        time_->After(3000, [&] {
            auto* panel = w.findChild<QFrame*>("Panel3D1");
            auto* button = w.findChild<QPushButton*>("cmdAbbrechen");
            auto* frame = w.findChild<QGroupBox*>("Frame3D1");
            auto move = [](QWidget* target, QPoint at) {
                QMouseEvent e(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton,
                              Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(target, &e);
            };
            move(panel, QPoint(5, 5));
            QVERIFY(QApplication::overrideCursor() != nullptr);
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            move(button, QPoint(5, 5));
            QCOMPARE(QApplication::overrideCursor(), nullptr);
            move(panel, QPoint(6, 6));  // left as the hourglass; closing resets it

            // Dragging by the frame moves the window while the call runs.
            const QPoint before = w.pos();
            const QPoint at(TwipsToPixelsX(100), TwipsToPixelsY(1260));
            QCOMPARE(frame->childAt(at), nullptr);
            const QPoint global = frame->mapToGlobal(at);
            QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(frame, &press);
            QMouseEvent drag(QEvent::MouseMove, at + QPoint(30, 20), global + QPoint(30, 20),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(frame, &drag);
            QMouseEvent release(QEvent::MouseButtonRelease, at + QPoint(30, 20),
                                global + QPoint(30, 20), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(frame, &release);
            QCOMPARE(w.pos(), before + QPoint(30, 20));
            checked = true;
        });
    });
    QVERIFY(checked);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QCOMPARE(state_->Shared.OutcomeText(), Accepted);
}

QTEST_MAIN(FrmSendenTest)
#include "tst_frmsenden.moc"
