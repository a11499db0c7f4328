// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "common/elements.h"
#include "common/helpcontext.h"
#include "common/programstate.h"
#include "dialogs/frmsenden.h"
#include "dialogs/frmumbuchen.h"
#include "storage/log.h"
#include "storage/settings.h"
#include "support/dialogsupport.h"
#include "support/fakemainwindow.h"
#include "support/modemsim.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

class FrmUmbuchenTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void opensWithOwnNumberSelected();
    void elements();
    void limitsAndPasswordMask();
    void focusSelection();
    void accessKeysAndFocusOrder();
    void checks_data();
    void checks();
    void closingWithoutCall_data();
    void closingWithoutCall();
    void wholeReRegistrationAgainstModem();
    void portProblemOutlivesTheDialog();

  private:
    void OpenActive();
    // A missing box ends the whole program with its name. The check macros of QTest leave a
    // function by a plain return, so they cannot be used in one that has to give back a pointer.
    QLineEdit* Box(const char* name) {
        auto* box = dlg_->findChild<QLineEdit*>(QString::fromUtf8(name));
        if (box == nullptr) {
            qFatal("no box %s", name);
        }
        return box;
    }
    QPushButton* Button(const char* name) {
        auto* button = dlg_->findChild<QPushButton*>(QString::fromUtf8(name));
        if (button == nullptr) {
            qFatal("no button %s", name);
        }
        return button;
    }

    // The dialog uses the window and the state, and the state uses the directory. Destruction in
    // reverse order of declaration would respect that, and cleanup follows the same order.
    std::unique_ptr<TempProgramDir> dir_;
    std::unique_ptr<ProgramState> state_;
    std::unique_ptr<FakeMainWindow> main_;
    std::unique_ptr<FrmUmbuchen> dlg_;
};

void FrmUmbuchenTest::init() {
    dir_ = std::make_unique<TempProgramDir>();
    state_ = std::make_unique<ProgramState>();
    state_->Paths.ProgramDirectory = dir_->Path();
    QVERIFY(LoadSettings(state_->Paths.IniPath(), state_->Settings));
    main_ = std::make_unique<FakeMainWindow>(*state_);
}

// Resets explicitly, since the test object lives on between tests and its members would otherwise
// survive until the next init replaced them in the wrong order.
void FrmUmbuchenTest::cleanup() {
    dlg_.reset();
    main_.reset();
    state_.reset();
    dir_.reset();
}

// The dialog is built here and not in init, so that a test can first prepare the state and the
// main window.
void FrmUmbuchenTest::OpenActive() {
    dlg_ = std::make_unique<FrmUmbuchen>(*state_, main_.get());
    ShowActive(dlg_.get(), "re-registration dialog");
}

void FrmUmbuchenTest::opensWithOwnNumberSelected() {
    OpenActive();
    auto* own = Box("txtSCALLNummer");
    QCOMPARE(own->text(), QStringLiteral("1234567"));
    QCOMPARE(QApplication::focusWidget(), own);
    // The selection may follow the focus only after more events have run, so it is waited for.
    QTRY_COMPARE(own->selectedText(), QStringLiteral("1234567"));
    QCOMPARE(Box("txtLegitimation")->text(), QString());
    QCOMPARE(Box("txtPLZ")->text(), QString());
}

void FrmUmbuchenTest::elements() {
    OpenActive();
    QCOMPARE(dlg_->objectName(), QStringLiteral("frmUmbuchen"));
    QVERIFY(dlg_->windowFlags().testFlag(Qt::FramelessWindowHint));
    // Equal smallest and largest sizes mean that the user cannot resize the window.
    QCOMPARE(dlg_->minimumSize(), dlg_->maximumSize());
    const auto frames = dlg_->findChildren<QGroupBox*>();
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames.first()->title(), QStringLiteral("Empfänger Umbuchen"));
    QCOMPARE(Button("Befehl1")->text(), QStringLiteral("&Umbuchen"));
    QVERIFY(Button("Befehl1")->isDefault());
    QCOMPARE(Button("Befehl2")->text(), QStringLiteral("&Abbrechen"));
    QVERIFY(Button("Befehl1")->x() < Button("Befehl2")->x());
    QStringList captions;
    for (auto* label : dlg_->findChildren<QLabel*>()) {
        captions << label->text();
    }
    // The search does not return the labels in an order worth relying on. After sorting,
    // "E&mpfängernr." comes before "Empfänger&ID" because the ampersand sorts before letters.
    captions.sort();
    QCOMPARE(captions, QStringList({"E&mpfängernr.", "Empfänger&ID", "neue &PLZ"}));
    for (const char* name : {"txtSCALLNummer", "txtLegitimation", "txtPLZ", "Befehl1", "Befehl2"}) {
        // All five controls lead to the same help topic.
        QCOMPARE(HelpContext(dlg_->findChild<QWidget*>(name)), 1015);
    }
}

void FrmUmbuchenTest::limitsAndPasswordMask() {
    OpenActive();
    auto* own = Box("txtSCALLNummer");
    // The box opens with seven digits already in it, so it is emptied to let the limit act on
    // typed keys: of nine digits the first seven stay.
    own->clear();
    QTest::keyClicks(own, "123456789");
    QCOMPARE(own->text(), QStringLiteral("1234567"));
    auto* password = Box("txtLegitimation");
    password->setFocus();
    QTest::keyClicks(password, "ab12x");
    QCOMPARE(password->text(), QStringLiteral("ab12"));
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    // The text is the real content, while the display text is what is drawn: four asterisks for
    // the four characters kept.
    QCOMPARE(password->displayText(), QStringLiteral("****"));
    auto* plz = Box("txtPLZ");
    plz->setFocus();
    QTest::keyClicks(plz, "123456");
    QCOMPARE(plz->text(), QStringLiteral("12345"));
}

void FrmUmbuchenTest::focusSelection() {
    OpenActive();
    Box("txtLegitimation")->setText("ab12");
    Box("txtPLZ")->setText("12345");
    QTest::keyClick(Box("txtSCALLNummer"), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Box("txtLegitimation"));
    // A line edit normally selects everything when Tab reaches it. The password box must not,
    // while the postal code box must.
    QVERIFY(!Box("txtLegitimation")->hasSelectedText());
    QTest::keyClick(Box("txtLegitimation"), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Box("txtPLZ"));
    QCOMPARE(Box("txtPLZ")->selectedText(), QStringLiteral("12345"));
    // A click selects the whole number as well.
    auto* own = Box("txtSCALLNummer");
    // The click lands near the left edge, where it would normally just place the cursor; here it
    // has to select the whole number.
    QTest::mouseClick(own, Qt::LeftButton, {}, QPoint(3, own->height() / 2));
    QTRY_COMPARE(own->selectedText(), QStringLiteral("1234567"));
}

void FrmUmbuchenTest::accessKeysAndFocusOrder() {
    OpenActive();
    QTest::keyClick(dlg_.get(), Qt::Key_P, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), Box("txtPLZ"));
    QTest::keyClick(dlg_.get(), Qt::Key_I, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), Box("txtLegitimation"));
    // This key comes last because it leaves the focus on the first box, where the Tab walk below
    // begins.
    QTest::keyClick(dlg_.get(), Qt::Key_M, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), Box("txtSCALLNummer"));
    QStringList order;
    for (int i = 0; i < 5; ++i) {
        order << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(order,
             QStringList({"txtSCALLNummer", "txtLegitimation", "txtPLZ", "Befehl1", "Befehl2"}));
    // Five presses visit five controls and lead back to the first.
    QCOMPARE(QApplication::focusWidget(), Box("txtSCALLNummer"));
}

// The rows fix both the order of the checks and the first failure winning: number, then password,
// then postal code. For each one they name the message and the box that must get the focus.
void FrmUmbuchenTest::checks_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("plz");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    const QString noNumber = "Bevor sie umbuchen geben Sie bitte Ihre SCALL-Nummer an!";
    const QString shortNumber = "Die Empfängernummer ist nicht vollständig!";
    const QString badNumber = "Ihre SCALLNummer enthält ungültige Zeichen!";
    const QString noPassword = "Geben Sie zum Umbuchen bitte Ihr Empfänger-Paßwort an!";
    const QString shortPassword = "Das Paßwort ist nicht vollständig!";
    const QString noPlz = "Zum Umbuchen geben Sie bitte eine neue Postleitzahl an!";
    const QString badPlz = "Die Postleitzahl ist nicht vollständig!";

    // All three boxes are wrong here, but just the first one may be reported.
    QTest::newRow("all empty: only the number") << ""
                                                << ""
                                                << "" << noNumber << "txtSCALLNummer";
    QTest::newRow("six digits") << "123456"
                                << "ab12"
                                << "12345" << shortNumber << "txtSCALLNummer";
    // Seven characters with the blank, so the length is right and the check for digits has to
    // refuse it. Without the blank the row above gets the message about the length.
    QTest::newRow("six digits and a blank") << "123456 "
                                            << "ab12"
                                            << "12345" << badNumber << "txtSCALLNummer";
    QTest::newRow("letter in number") << "12345a7"
                                      << "ab12"
                                      << "12345" << badNumber << "txtSCALLNummer";
    // A conversion to a number would accept the sign, so this row demands that every character be
    // a digit.
    QTest::newRow("sign in number") << "+123456"
                                    << "ab12"
                                    << "12345" << badNumber << "txtSCALLNummer";
    QTest::newRow("no password") << "1234567"
                                 << ""
                                 << "" << noPassword << "txtLegitimation";
    QTest::newRow("three-character password") << "1234567"
                                              << "ab1"
                                              << "12345" << shortPassword << "txtLegitimation";
    // A password is judged by its length alone: "abcd" passes and the check goes on to the missing
    // postal code.
    QTest::newRow("letters in password pass, no postal code") << "1234567"
                                                              << "abcd"
                                                              << "" << noPlz << "txtPLZ";
    QTest::newRow("four-digit postal code") << "1234567"
                                            << "ab12"
                                            << "1234" << badPlz << "txtPLZ";
    // Five characters, but not five digits. For the postal code one message covers both wrong
    // length and wrong characters.
    QTest::newRow("letter in postal code") << "1234567"
                                           << "ab12"
                                           << "1234a" << badPlz << "txtPLZ";
    QTest::newRow("blank in postal code") << "1234567"
                                          << "ab12"
                                          << "12 45" << badPlz << "txtPLZ";
}

void FrmUmbuchenTest::checks() {
    QFETCH(QString, number);
    QFETCH(QString, password);
    QFETCH(QString, plz);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    state_->Shared.LastOutcome = CallOutcome::NoAnswer;  // an earlier call's
    OpenActive();
    Box("txtSCALLNummer")->setText(number);
    Box("txtLegitimation")->setText(password);
    Box("txtPLZ")->setText(plz);
    Button("Befehl2")->setFocus();  // the focus must move to the faulty box

    MessageBoxAnswerer answerer;
    answerer.Answer(QMessageBox::Ok);
    QTest::mouseClick(Button("Befehl1"), Qt::LeftButton);
    QCOMPARE(answerer.Texts(), QStringList({message}));
    QCOMPARE(answerer.Icons(), QList<QMessageBox::Icon>({QMessageBox::Critical}));
    QVERIFY(dlg_->isVisible());
    QVERIFY(dlg_->focusWidget() != nullptr);
    QCOMPARE(dlg_->focusWidget()->objectName(), focus);
    QCOMPARE(main_->Status->text(), QString());
    if (!password.isEmpty()) {
        QVERIFY(!answerer.Texts().join(' ').contains(password));
    }
}

void FrmUmbuchenTest::closingWithoutCall_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("Esc") << true;
    QTest::newRow("Abbrechen") << false;
}

void FrmUmbuchenTest::closingWithoutCall() {
    QFETCH(bool, escape);
    state_->Shared.LastOutcome = CallOutcome::Cancelled;
    main_->show();
    main_->Number->setFocus();
    OpenActive();
    Box("txtPLZ")->setText("12345");
    if (escape) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    } else {
        QTest::mouseClick(Button("Befehl2"), Qt::LeftButton);
    }
    QVERIFY(!dlg_->isVisible());
    QCOMPARE(main_->Status->text(), QStringLiteral("Ruf wurde abgebrochen!"));
    QCOMPARE(state_->Settings.SCALLNr, QStringLiteral("1234567"));
    // No Tab presses after a cancelled dialog.
    QTest::qWait(50);
    QCOMPARE(main_->focusWidget(), main_->Number);
    QVERIFY(!QFile::exists(state_->Paths.IniPath()));
}

// The call's problem is told in a box that stays when the transmission window and this dialog,
// which close as the call ends, have gone.
void FrmUmbuchenTest::portProblemOutlivesTheDialog() {
    dir_->Write(SettingsFileName, "[Modem]\r\nPort=2\r\n[Ports]\r\nCOM2=" +
                                      dir_->File("ttyGone").toLocal8Bit() + "\r\n");
    QVERIFY(LoadSettings(state_->Paths.IniPath(), state_->Settings));
    main_->show();
    QPointer<FrmUmbuchen> dialog = new FrmUmbuchen(*state_, main_.get());
    ShowModalDialog(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    dialog->findChild<QLineEdit*>("txtLegitimation")->setText(QStringLiteral("4711"));
    dialog->findChild<QLineEdit*>("txtPLZ")->setText(QStringLiteral("12345"));
    QTest::keyClick(dialog->findChild<QLineEdit*>("txtPLZ"), Qt::Key_Return);
    QVERIFY(WaitFor([&dialog] { return dialog == nullptr; }));
    QTest::qWait(50);
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    QVERIFY(box != nullptr);
    QVERIFY(box->isVisible());
    QCOMPARE(box->text(), QStringLiteral("Der COM-Port kann nicht geöffnet werden! Prüfen Sie den "
                                         "Anschluß!"));
    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
}

void FrmUmbuchenTest::wholeReRegistrationAgainstModem() {
    ModemSim sim({"--dial-delay", "50", "--tone-delay", "10"});
    QVERIFY(sim.Start());
    // Pulse dialling and no prompt pause: only the fixed pauses remain.
    sim.WriteIni(dir_->Path(), 2, "[Modem]\r\nPort=2\r\nInitstring=ATDP\r\nPauseUmb=0\r\n");
    QVERIFY(LoadSettings(state_->Paths.IniPath(), state_->Settings));
    state_->Shared.LastOutcome = CallOutcome::NoAnswer;  // an earlier call's
    main_->show();
    main_->Number->setFocus();
    const QString password = QStringLiteral("A7C9");

    MessageBoxAnswerer answerer;  // a box would be a fault; answering it keeps the test going
    answerer.Answer(QMessageBox::Ok);
    dlg_ = std::make_unique<FrmUmbuchen>(*state_, main_.get());
    bool modeDuringCall = false;
    Later([&] {
        Box("txtSCALLNummer")->setText(QStringLiteral("7654321"));
        Box("txtLegitimation")->setFocus();
        QTest::keyClicks(Box("txtLegitimation"), password);
        Box("txtPLZ")->setFocus();
        QTest::keyClicks(Box("txtPLZ"), QStringLiteral("12345"));
        // While the transmission window runs, this dialog is still open beneath it.
        Later([&] {
            const auto* call = dlg_->findChild<FrmSenden*>();
            modeDuringCall = call != nullptr && call->CallsRunning() && dlg_->isVisible();
        });
        QTest::keyClick(Box("txtPLZ"), Qt::Key_Return);
    });
    dlg_->exec();

    QCOMPARE(answerer.Texts(), QStringList());
    QVERIFY(modeDuringCall);
    QCOMPARE(sim.Commands(), QStringList({"ATZ", "ATDP016807654321;", "ATDT#;",
                                          "ATDT" + password + "#;", "ATDT12345#;", "ATH0"}));
    const auto dials = sim.Events("dial");
    QVERIFY(!dials.isEmpty());
    QCOMPARE(dials.first().value("number").toString(), QStringLiteral("016807654321"));

    const QList<LogRecord> log = ReadLog(state_->Paths.LogPath());
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.first().Name.trimmed(), QStringLiteral("7654321"));
    QCOMPARE(log.first().Message.trimmed(), QStringLiteral("Umb. in 12345"));
    QCOMPARE(log.first().Result.trimmed(), QStringLiteral("Funkruf wurde angenommen"));
    QVERIFY(!dir_->Read(LogFileName).contains(password.toLatin1()));
    // The password reaches the modem in its command and nowhere else.
    QFile transcript(sim.TranscriptPath());
    QVERIFY(transcript.open(QIODevice::ReadOnly));
    const QByteArray all = transcript.readAll();
    QVERIFY(all.count(password.toLatin1()) > 0);
    QCOMPARE(all.count(password.toLatin1()), all.count(("ATDT" + password + "#;").toLatin1()));
    QVERIFY(!dir_->Read(SettingsFileName).contains(password.toLatin1()));

    QCOMPARE(main_->Status->text(), QStringLiteral("Funkruf wurde angenommen"));
    QCOMPARE(state_->Shared.OutcomeText(), QStringLiteral("Funkruf wurde angenommen"));
    QCOMPARE(dlg_->result(), int(QDialog::Accepted));
    // Two Tab presses in the main window: from the number box past the message box.
    QTRY_COMPARE(main_->focusWidget(), main_->Status);
    QTest::qWait(50);
    QCOMPARE(main_->focusWidget(), main_->Status);
    // A number typed here is for this call only.
    QCOMPARE(state_->Settings.SCALLNr, QStringLiteral("1234567"));
}

QTEST_MAIN(FrmUmbuchenTest)
#include "tst_frmumbuchen.moc"
