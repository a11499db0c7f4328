// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHelpEvent>
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QToolTip>
#include <optional>

#include "common/helpcontext.h"
#include "common/helpengine.h"
#include "common/programstate.h"
#include "common/twips.h"
#include "dialogs/frmmodemtest.h"
#include "dialogs/frmoption.h"
#include "platform/profile.h"
#include "storage/settings.h"
#include "support/dialogsupport.h"
#include "support/fakemainwindow.h"
#include "support/modalwindow.h"
#include "support/modemsim.h"
#include "support/pty.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

// Every value one of the listed ones, none of them a default, in a file laid out by hand.
const QByteArray CustomIni =
    "[Modem]\r\nPort=3\r\nBaudrate=9600\r\nDatenbits=7\r\nStopbits=2\r\nParitaet=gerade\r\n"
    "Handshake=RTS/CTS\r\nInitstring=ATDP\r\nPauseRuf=30\r\nPauseUmb=40\r\n"
    "[Ports]\r\nCOM3=/dev/ttyACM0\r\n"
    "[SCALL]\r\nRufnummer=01689\r\nUmbNummer=01688\r\n"
    "[User]\r\nSCALLNr.=7654321\r\n";

// The key lines of an INI file, in file order.
QStringList KeyLines(const QByteArray& ini) {
    QStringList keys;
    for (const QByteArray& line : ini.split('\n')) {
        const QString text = QString::fromLatin1(line).trimmed();
        if (text.contains(QLatin1Char('='))) {
            keys << text;
        }
    }
    return keys;
}

}  // namespace

class OptionTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void showsSettings();
    void unchangedRoundTripWritesSameFile();
    void firstConfirmationCreatesFileInOrder();
    void stopBitsOneAndAHalfSurviveReopening();
    void unknownValueLeavesListEmpty_data();
    void unknownValueLeavesListEmpty();
    void editedValuesAreWrittenTrimmed();
    void initStringBlanks_data();
    void initStringBlanks();
    void limits();
    void cancelWritesNothing_data();
    void cancelWritesNothing();
    void failedWriteIsReportedOnce();
    void focusOrderAndHelpTopics();
    void accessKeys_data();
    void accessKeys();
    void textBoxesSelectAllOnFocus();
    void helpButtonOpensTopic();
    void windowMovesByCaptionedFramesOnly_data();
    void windowMovesByCaptionedFramesOnly();
    void modemInitRoundTrip_data();
    void modemInitRoundTrip();
    void modemInitLimit();
    void redialRoundTrip_data();
    void redialRoundTrip();
    void redialOutOfRangeIsRefused_data();
    void redialOutOfRangeIsRefused();
    void portDialogChangesTheDevicesShown();
    void portListShowsWholeDevices_data();
    void portListShowsWholeDevices();
    void modemTestUsesWhatTheDialogShows_data();
    void modemTestUsesWhatTheDialogShows();
    void modemTestCanBeStopped_data();
    void modemTestCanBeStopped();

  private:
    void UseIni(const QByteArray& bytes);
    FrmOption* OpenActive();
    template <typename T>
    T* Find(const char* name) {
        T* w = dlg_->findChild<T*>(QString::fromUtf8(name));
        if (w == nullptr) {
            qFatal("no element %s", name);
        }
        return w;
    }
    QString Ini(const QString& section, const QString& key) {
        return ReadIniValue(state_->Paths.IniPath(), section, key, QStringLiteral("<missing>"));
    }

    std::unique_ptr<TempProgramDir> dir_;
    std::unique_ptr<ProgramState> state_;
    std::unique_ptr<FakeMainWindow> main_;
    std::unique_ptr<FrmOption> dlg_;
};

void OptionTest::init() {
    dir_ = std::make_unique<TempProgramDir>();
    state_ = std::make_unique<ProgramState>();
    state_->Paths.ProgramDirectory = dir_->Path();
    QVERIFY(LoadSettings(state_->Paths.IniPath(), state_->Settings));
    main_ = std::make_unique<FakeMainWindow>(*state_);
}

void OptionTest::cleanup() {
    dlg_.reset();
    main_.reset();
    state_.reset();
    dir_.reset();
}

void OptionTest::UseIni(const QByteArray& bytes) {
    dir_->Write(SettingsFileName, bytes);
    QVERIFY(LoadSettings(state_->Paths.IniPath(), state_->Settings));
}

FrmOption* OptionTest::OpenActive() {
    dlg_ = std::make_unique<FrmOption>(*state_, main_.get());
    ShowActive(dlg_.get(), "settings dialog");
    return dlg_.get();
}

void OptionTest::showsSettings() {
    UseIni(CustomIni);
    FrmOption* dlg = OpenActive();
    QCOMPARE(dlg->objectName(), QStringLiteral("frmOption"));
    QVERIFY(dlg->windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(dlg->minimumSize(), dlg->maximumSize());

    // Each COM port names its device: [Ports] where it says, /dev/ttyS<n-1> otherwise.
    QCOMPARE(Find<QComboBox>("cboCom")->currentText(), QStringLiteral("Com3  (/dev/ttyACM0)"));
    QCOMPARE(Find<QComboBox>("cboBaud")->currentText(), QStringLiteral("9600"));
    QCOMPARE(Find<QComboBox>("cboDatenbits")->currentText(), QStringLiteral("7"));
    QCOMPARE(Find<QComboBox>("cboParität")->currentText(), QStringLiteral("gerade"));
    QCOMPARE(Find<QComboBox>("cboStopbits")->currentText(), QStringLiteral("2"));
    QCOMPARE(Find<QComboBox>("cboHandshake")->currentText(), QStringLiteral("RTS/CTS"));
    QCOMPARE(Find<QLineEdit>("txtInitstring")->text(), QStringLiteral("ATDP"));
    QCOMPARE(Find<QLineEdit>("txtRufnummer")->text(), QStringLiteral("01689"));
    QCOMPARE(Find<QLineEdit>("txtPause")->text(), QStringLiteral("30"));
    QCOMPARE(Find<QLineEdit>("txtSCALLNummer")->text(), QStringLiteral("7654321"));
    QCOMPARE(Find<QLineEdit>("txtUmbNummer")->text(), QStringLiteral("01688"));
    QCOMPARE(Find<QLineEdit>("txtPauseUmb")->text(), QStringLiteral("40"));
    QCOMPARE(Find<QLineEdit>("txtModeminit")->text(), QString());

    auto entries = [&](const char* name) { return ItemTexts(Find<QComboBox>(name)); };
    QCOMPARE(entries("cboCom"), QStringList({"Com1  (/dev/ttyS0)", "Com2  (/dev/ttyS1)",
                                             "Com3  (/dev/ttyACM0)", "Com4  (/dev/ttyS3)"}));
    QCOMPARE(entries("cboBaud"), QStringList({"1200", "2400", "9600", "19200"}));
    QCOMPARE(entries("cboDatenbits"), QStringList({"6", "7", "8"}));
    QCOMPARE(entries("cboParität"),
             QStringList({"keine", "ungerade", "gerade", "Markierung", "Leerzeichen"}));
    QCOMPARE(entries("cboStopbits"), QStringList({"1", "1.5", "2"}));
    QCOMPARE(entries("cboHandshake"), QStringList({"kein", "Xon/Xoff", "RTS/CTS", "RTS+Xon/Xoff"}));
    for (auto* list : dlg->findChildren<QComboBox*>()) {
        QVERIFY2(!list->isEditable(), qPrintable(list->objectName()));
    }

    QStringList frames;
    for (auto* frame : dlg->findChildren<QGroupBox*>()) {
        frames << frame->title();
    }
    frames.sort();
    QCOMPARE(frames, QStringList({"", "Modemeinstellungen", "SCALL", "Umbuchen"}));
    QCOMPARE(Find<QPushButton>("cmdOK")->text(), QStringLiteral("&OK"));
    QVERIFY(Find<QPushButton>("cmdOK")->isDefault());
    QCOMPARE(Find<QPushButton>("cmdAbbrechen")->text(), QStringLiteral("C&ancel"));
    QCOMPARE(Find<QPushButton>("cmdHilfe")->text(), QStringLiteral("&Hilfe"));
    QCOMPARE(Find<QPushButton>("cmdAnschlüsse")->text(), QStringLiteral("A&nschlüsse..."));
    QCOMPARE(Find<QPushButton>("cmdModemtest")->text(), QStringLiteral("&Modem testen"));
    QCOMPARE(Find<QLabel>("lblModeminit")->text(), QStringLiteral("Modem-Initialisierun&g"));
    // The new rows sit in the modem frame; the dialog grew to hold them.
    QCOMPARE(Find<QLineEdit>("txtModeminit")->window(), dlg);
    QVERIFY(
        Find<QGroupBox>("fraModemeinstellungen")->isAncestorOf(Find<QLineEdit>("txtModeminit")));
    QVERIFY(
        Find<QGroupBox>("fraModemeinstellungen")->isAncestorOf(Find<QPushButton>("cmdModemtest")));
    for (auto* element : dlg->findChildren<QWidget*>()) {
        if (element->window() == dlg && element->isVisible()) {
            const QRect place(element->mapTo(dlg, QPoint(0, 0)), element->size());
            QVERIFY2(dlg->rect().contains(place), qPrintable(element->objectName()));
        }
    }
    QStringList notes;
    for (auto* label : dlg->findChildren<QLabel*>()) {
        notes << label->text();
    }
    QVERIFY(notes.contains("Optionen für SCALL"));
    QVERIFY(notes.contains("Optionen für Umbuchen"));
}

void OptionTest::unchangedRoundTripWritesSameFile() {
    UseIni(CustomIni);
    const Settings before = state_->Settings;
    OpenActive();
    QTest::mouseClick(Find<QPushButton>("cmdOK"), Qt::LeftButton);
    QVERIFY(!dlg_->isVisible());
    QCOMPARE(dlg_->result(), int(QDialog::Accepted));
    // "Port=3", not "Port=Com3"; every other line as it was.
    QCOMPARE(dir_->Read(SettingsFileName), CustomIni);
    QCOMPARE(state_->Settings, before);
}

void OptionTest::firstConfirmationCreatesFileInOrder() {
    QVERIFY(!QFile::exists(state_->Paths.IniPath()));
    OpenActive();
    QTest::keyClick(dlg_.get(), Qt::Key_Return);
    QVERIFY(!dlg_->isVisible());
    QCOMPARE(KeyLines(dir_->Read(SettingsFileName)),
             QStringList({"Port=2", "Baudrate=2400", "Datenbits=8", "Stopbits=1", "Paritaet=keine",
                          "Handshake=kein", "Initstring=ATDT", "PauseRuf=27", "PauseUmb=32",
                          "Rufnummer=01681", "UmbNummer=01680", "SCALLNr.=1234567"}));
    const QByteArray bytes = dir_->Read(SettingsFileName);
    QVERIFY(bytes.indexOf("[Modem]") < bytes.indexOf("[SCALL]"));
    QVERIFY(bytes.indexOf("[SCALL]") < bytes.indexOf("[User]"));
}

void OptionTest::stopBitsOneAndAHalfSurviveReopening() {
    OpenActive();
    auto* stopbits = Find<QComboBox>("cboStopbits");
    stopbits->setFocus();
    QTest::keyClick(stopbits, Qt::Key_Down);
    QCOMPARE(stopbits->currentText(), QStringLiteral("1.5"));
    QTest::mouseClick(Find<QPushButton>("cmdOK"), Qt::LeftButton);
    QCOMPARE(Ini("Modem", "Stopbits"), QStringLiteral("1.5"));
    QCOMPARE(state_->Settings.Stopbits, std::optional(SerialStopBits::OneAndHalf));

    OpenActive();
    QCOMPARE(Find<QComboBox>("cboStopbits")->currentText(), QStringLiteral("1.5"));
}

void OptionTest::unknownValueLeavesListEmpty_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("list");
    QTest::newRow("parity in English") << "Paritaet"
                                       << "none"
                                       << "cboParität";
    QTest::newRow("port 5") << "Port"
                            << "5"
                            << "cboCom";
    QTest::newRow("port as list text") << "Port"
                                       << "Com2"
                                       << "cboCom";
    QTest::newRow("baud rate 4800") << "Baudrate"
                                    << "4800"
                                    << "cboBaud";
    QTest::newRow("stop bits 1,5") << "Stopbits"
                                   << "1,5"
                                   << "cboStopbits";
    QTest::newRow("handshake other case") << "Handshake"
                                          << "xon/xoff"
                                          << "cboHandshake";
}

void OptionTest::unknownValueLeavesListEmpty() {
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, list);
    UseIni("[Modem]\r\n" + (key + "=" + stored).toUtf8() + "\r\n");
    OpenActive();
    auto* box = dlg_->findChild<QComboBox*>(list);
    QVERIFY(box != nullptr);
    QCOMPARE(box->currentIndex(), -1);
    QCOMPARE(box->currentText(), QString());
    QTest::mouseClick(Find<QPushButton>("cmdOK"), Qt::LeftButton);
    QCOMPARE(Ini("Modem", key), QString());
    // The other lists keep their values.
    QCOMPARE(Ini("Modem", key == "Baudrate" ? "Datenbits" : "Baudrate"),
             key == "Baudrate" ? QStringLiteral("8") : QStringLiteral("2400"));
}

void OptionTest::editedValuesAreWrittenTrimmed() {
    OpenActive();
    auto type = [&](const char* name, const QString& text) {
        auto* box = Find<QLineEdit>(name);
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    };
    type("txtRufnummer", " 0190 123 ");
    type("txtPause", "  45 ");
    type("txtUmbNummer", "01699  ");
    type("txtPauseUmb", "abc");  // written as typed, loaded as the default
    type("txtSCALLNummer", " 98765");
    auto* com = Find<QComboBox>("cboCom");
    com->setFocus();
    QTest::keyClick(com, Qt::Key_End);
    QCOMPARE(com->currentText(), QStringLiteral("Com4  (/dev/ttyS3)"));
    auto* data = Find<QComboBox>("cboDatenbits");
    data->setFocus();
    QTest::keyClick(data, Qt::Key_Home);

    QTest::keyClick(dlg_.get(), Qt::Key_O, Qt::AltModifier);
    QTRY_VERIFY(!dlg_->isVisible());  // an access key clicks the button after a short flash
    QCOMPARE(Ini("Modem", "Port"), QStringLiteral("4"));
    QCOMPARE(Ini("Modem", "Datenbits"), QStringLiteral("6"));
    QCOMPARE(Ini("SCALL", "Rufnummer"), QStringLiteral("0190 123"));
    QCOMPARE(Ini("Modem", "PauseRuf"), QStringLiteral("45"));
    QCOMPARE(Ini("SCALL", "UmbNummer"), QStringLiteral("01699"));
    QCOMPARE(Ini("Modem", "PauseUmb"), QStringLiteral("abc"));
    QCOMPARE(Ini("User", "SCALLNr."), QStringLiteral("98765"));
    QCOMPARE(state_->Settings.Port, std::optional(4));
    QCOMPARE(state_->Settings.Rufnummer, QStringLiteral("0190 123"));
    QCOMPARE(state_->Settings.PauseRuf, qint16(45));
    QCOMPARE(state_->Settings.PauseUmb, qint16(32));
    QCOMPARE(state_->Settings.SCALLNr, QStringLiteral("98765"));
}

void OptionTest::initStringBlanks_data() {
    QTest::addColumn<bool>("focused");
    QTest::addColumn<QString>("written");
    QTest::newRow("box never focused") << false << "AT D T";
    QTest::newRow("box focused") << true << "ATDT";
}

void OptionTest::initStringBlanks() {
    QFETCH(bool, focused);
    QFETCH(QString, written);
    UseIni("[Modem]\r\nInitstring= AT D T \r\n");
    state_->Settings.Initstring = QStringLiteral(" AT D T ");  // as a hand-edited file may hold
    OpenActive();
    auto* init = Find<QLineEdit>("txtInitstring");
    QCOMPARE(init->text(), QStringLiteral(" AT D T "));
    if (focused) {
        Find<QComboBox>("cboHandshake")->setFocus();
        QTest::keyClick(Find<QComboBox>("cboHandshake"), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), init);
        QCOMPARE(init->text(), QStringLiteral("ATDT"));
        QCOMPARE(init->selectedText(), QStringLiteral("ATDT"));
    }
    QTest::mouseClick(Find<QPushButton>("cmdOK"), Qt::LeftButton);
    QCOMPARE(Ini("Modem", "Initstring"), written);
}

void OptionTest::limits() {
    OpenActive();
    auto* init = Find<QLineEdit>("txtInitstring");
    init->setFocus();
    QTest::keyClicks(init, "ATDT0123456789ABCDEFGHIJ");
    QCOMPARE(init->text(), QStringLiteral("ATDT0123456789ABCDEF"));
    auto* own = Find<QLineEdit>("txtSCALLNummer");
    own->setFocus();
    QTest::keyClicks(own, "87654321");
    QCOMPARE(own->text(), QStringLiteral("8765432"));
    auto* number = Find<QLineEdit>("txtRufnummer");
    number->setFocus();
    const QString longNumber(40, QLatin1Char('9'));
    QTest::keyClicks(number, longNumber);
    QCOMPARE(number->text(), longNumber);
}

void OptionTest::cancelWritesNothing_data() {
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<bool>("escape");
    QTest::newRow("Esc, file present") << true << true;
    QTest::newRow("Esc, no file") << false << true;
    QTest::newRow("C&ancel, file present") << true << false;
}

void OptionTest::cancelWritesNothing() {
    QFETCH(bool, withFile);
    QFETCH(bool, escape);
    if (withFile) {
        UseIni(CustomIni);
    }
    const Settings before = state_->Settings;
    OpenActive();
    auto* parity = Find<QComboBox>("cboParität");
    parity->setFocus();
    QTest::keyClick(parity, Qt::Key_End);
    auto* pause = Find<QLineEdit>("txtPause");
    pause->setFocus();
    QTest::keyClicks(pause, "99");
    if (escape) {
        QTest::keyClick(pause, Qt::Key_Escape);
    } else {
        QTest::mouseClick(Find<QPushButton>("cmdAbbrechen"), Qt::LeftButton);
    }
    QVERIFY(!dlg_->isVisible());
    QCOMPARE(dlg_->result(), int(QDialog::Rejected));
    QCOMPARE(state_->Settings, before);
    if (withFile) {
        QCOMPARE(dir_->Read(SettingsFileName), CustomIni);
    } else {
        QVERIFY(!QFile::exists(state_->Paths.IniPath()));
    }
}

void OptionTest::failedWriteIsReportedOnce() {
    // A program directory that does not exist cannot take the file.
    state_->Paths.ProgramDirectory = dir_->File("gone");
    state_->Settings.Baudrate = 9600;
    OpenActive();
    MessageBoxAnswerer answerer;
    answerer.Answer(QMessageBox::Ok);
    answerer.Answer(QMessageBox::Ok);  // a second box would be a fault
    QTest::mouseClick(Find<QPushButton>("cmdOK"), Qt::LeftButton);
    QCOMPARE(answerer.Texts(),
             QStringList({"Die Einstellungen konnten nicht gespeichert werden!"}));
    QCOMPARE(answerer.Icons(), QList<QMessageBox::Icon>({QMessageBox::Critical}));
    QVERIFY(!dlg_->isVisible());
    // Reloaded from what is there: nothing, so the defaults.
    Settings reloaded;
    QVERIFY(LoadSettings(state_->Paths.IniPath(), reloaded));
    QCOMPARE(state_->Settings, reloaded);
    QCOMPARE(state_->Settings.Baudrate, std::optional<int>(2400));
}

void OptionTest::focusOrderAndHelpTopics() {
    OpenActive();
    const QList<QPair<QString, int>> expected = {
        {"cboCom", 1008},         {"cboBaud", 1008},         {"cboDatenbits", 1008},
        {"cboParität", 1008},     {"cboStopbits", 1008},     {"cboHandshake", 1008},
        {"txtInitstring", 1005},  {"txtModeminit", 1022},    {"cmdAnschlüsse", 1020},
        {"cmdModemtest", 1021},   {"txtRufnummer", 1008},    {"txtPause", 1008},
        {"txtSCALLNummer", 1008}, {"txtWahlversuche", 1025}, {"txtWahlabstand", 1025},
        {"txtUmbNummer", 1008},   {"txtPauseUmb", 1008},     {"cmdOK", 1008},
        {"cmdAbbrechen", 1008},   {"cmdHilfe", 1008},        {"cboCom", 1008}};
    for (const auto& [name, topic] : expected) {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus != nullptr);
        QCOMPARE(focus->objectName(), name);
        QCOMPARE(HelpContext(focus), topic);
        QTest::keyClick(focus, Qt::Key_Tab);
    }
}

void OptionTest::accessKeys_data() {
    QTest::addColumn<char>("key");
    QTest::addColumn<QString>("target");
    QTest::newRow("C") << 'C' << "cboCom";
    QTest::newRow("B") << 'B' << "cboBaud";
    QTest::newRow("D") << 'D' << "cboDatenbits";
    QTest::newRow("T") << 'T' << "cboParität";
    QTest::newRow("S") << 'S' << "cboStopbits";
    QTest::newRow("E") << 'E' << "cboHandshake";
    QTest::newRow("I") << 'I' << "txtInitstring";
    QTest::newRow("G") << 'G' << "txtModeminit";
    QTest::newRow("R") << 'R' << "txtRufnummer";
    QTest::newRow("U") << 'U' << "txtPause";
    QTest::newRow("L") << 'L' << "txtSCALLNummer";
    QTest::newRow("V") << 'V' << "txtWahlversuche";
    QTest::newRow("W") << 'W' << "txtWahlabstand";
    QTest::newRow("F") << 'F' << "txtUmbNummer";
    QTest::newRow("P") << 'P' << "txtPauseUmb";
}

void OptionTest::accessKeys() {
    QFETCH(char, key);
    QFETCH(QString, target);
    OpenActive();
    Find<QPushButton>("cmdHilfe")->setFocus();
    QTest::keyClick(dlg_.get(), key, Qt::AltModifier);
    QVERIFY(QApplication::focusWidget() != nullptr);
    QCOMPARE(QApplication::focusWidget()->objectName(), target);
    QVERIFY(dlg_->isVisible());
}

void OptionTest::textBoxesSelectAllOnFocus() {
    UseIni(CustomIni);
    state_->Settings.Modeminit = QStringLiteral("AT&F");  // a box with text to select
    OpenActive();
    for (const char* name : {"txtModeminit", "txtRufnummer", "txtPause", "txtSCALLNummer",
                             "txtWahlversuche", "txtWahlabstand", "txtUmbNummer", "txtPauseUmb"}) {
        auto* box = Find<QLineEdit>(name);
        box->deselect();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(2, box->height() / 2));
        QTRY_COMPARE(box->selectedText(), box->text());
    }
}

void OptionTest::helpButtonOpensTopic() {
    FakeHelp help;
    state_->Adapters.Help = &help;
    OpenActive();
    QTest::mouseClick(Find<QPushButton>("cmdHilfe"), Qt::LeftButton);
    QCOMPARE(help.Topics, QList<int>({1008}));
    QCOMPARE(help.Owners, QList<QWidget*>({main_.get()}));
    QVERIFY(dlg_->isVisible());
    QVERIFY(!QFile::exists(state_->Paths.IniPath()));
    state_->Adapters.Help = nullptr;
    // Without a help viewer the button does nothing.
    QTest::mouseClick(Find<QPushButton>("cmdHilfe"), Qt::LeftButton);
    QVERIFY(dlg_->isVisible());
}

void OptionTest::windowMovesByCaptionedFramesOnly_data() {
    QTest::addColumn<QString>("frame");
    QTest::addColumn<bool>("moves");
    QTest::newRow("Modemeinstellungen") << "fraModemeinstellungen" << true;
    QTest::newRow("SCALL") << "fraSCALL" << true;
    QTest::newRow("Umbuchen") << "fraUmbuchen" << true;
    QTest::newRow("button frame") << "fraBefehle" << false;
}

void OptionTest::windowMovesByCaptionedFramesOnly() {
    QFETCH(QString, frame);
    QFETCH(bool, moves);
    OpenActive();
    auto* box = dlg_->findChild<QGroupBox*>(frame);
    QVERIFY(box != nullptr);
    const QPoint before = dlg_->pos();
    const QPoint grip(box->width() - 4, box->height() - 4);  // the frame's own border area
    QTest::mousePress(box, Qt::LeftButton, {}, grip);
    QTest::mouseMove(box, grip + QPoint(30, 20));
    QTest::mouseRelease(box, Qt::LeftButton, {}, grip + QPoint(30, 20));
    QCOMPARE(dlg_->pos() != before, moves);
}

void OptionTest::modemInitRoundTrip_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("typed");  // "-" leaves the box as it is
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("loaded");

    const QByteArray windows = CustomIni;
    QByteArray added = CustomIni;
    added.replace("PauseUmb=40\r\n", "PauseUmb=40\r\nModeminit=AT&F&D2X4\r\n");
    QByteArray stored = CustomIni;
    stored.replace("PauseUmb=40\r\n", "PauseUmb=40\r\nModeminit=ATX3\r\n");
    QByteArray emptied = stored;
    emptied.replace("Modeminit=ATX3", "Modeminit=");
    QByteArray changed = stored;
    changed.replace("Modeminit=ATX3", "Modeminit=AT&F&D2X4");
    // A Windows file stays as it was while no setup command is given.
    QTest::newRow("absent, left empty") << windows << "-" << windows << "";
    QTest::newRow("absent, only blanks typed") << windows << "   " << windows << "";
    // A new key goes at the end of [Modem], trimmed.
    QTest::newRow("absent, typed") << windows << "  AT&F&D2X4 " << added << "AT&F&D2X4";
    QTest::newRow("stored, kept") << stored << "-" << stored << "ATX3";
    QTest::newRow("stored, emptied") << stored << "" << emptied << "";
    QTest::newRow("stored, changed") << stored << "AT&F&D2X4" << changed << "AT&F&D2X4";
    QTest::newRow("stored empty, kept") << emptied << "-" << emptied << "";
}

void OptionTest::modemInitRoundTrip() {
    QFETCH(QByteArray, before);
    QFETCH(QString, typed);
    QFETCH(QByteArray, after);
    QFETCH(QString, loaded);
    UseIni(before);
    OpenActive();
    auto* box = Find<QLineEdit>("txtModeminit");
    QCOMPARE(box->text(), state_->Settings.Modeminit);
    if (typed != "-") {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, typed);
    }
    QTest::mouseClick(Find<QPushButton>("cmdOK"), Qt::LeftButton);
    QVERIFY(!dlg_->isVisible());
    QCOMPARE(dir_->Read(SettingsFileName), after);
    QCOMPARE(state_->Settings.Modeminit, loaded);
}

void OptionTest::redialRoundTrip_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("attempts");  // typed; "-" leaves the box as it is
    QTest::addColumn<QString>("wait");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("loadedAttempts");
    QTest::addColumn<int>("loadedWait");

    const QByteArray windows = CustomIni;
    QByteArray both = CustomIni;
    both.replace("UmbNummer=01688\r\n", "UmbNummer=01688\r\nWahlversuche=3\r\nWahlabstand=90\r\n");
    QByteArray waitOnly = CustomIni;
    waitOnly.replace("UmbNummer=01688\r\n", "UmbNummer=01688\r\nWahlabstand=0\r\n");
    QByteArray backToOne = both;
    backToOne.replace("Wahlversuche=3", "Wahlversuche=1");
    QByteArray bad = CustomIni;
    bad.replace("UmbNummer=01688\r\n", "UmbNummer=01688\r\nWahlversuche=9\r\nWahlabstand=x\r\n");
    QByteArray badRewritten = bad;
    badRewritten.replace("Wahlversuche=9", "Wahlversuche=1")
        .replace("Wahlabstand=x", "Wahlabstand=60");
    // A Windows file keeps no redial keys while the defaults stand.
    QTest::newRow("absent, defaults shown") << windows << "-"
                                            << "-" << windows << 1 << 60;
    QTest::newRow("absent, typed") << windows << "3"
                                   << "90" << both << 3 << 90;
    QTest::newRow("absent, only the wait") << windows << "-"
                                           << "0" << waitOnly << 1 << 0;
    QTest::newRow("stored, back to one") << both << "1"
                                         << "-" << backToOne << 1 << 90;
    // Out of range or no number reads as the default; the dialog shows and writes that.
    QTest::newRow("stored out of range") << bad << "-"
                                         << "-" << badRewritten << 1 << 60;
    // Stored as the number it is read as.
    QByteArray leadingZero = CustomIni;
    leadingZero.replace("UmbNummer=01688\r\n", "UmbNummer=01688\r\nWahlabstand=90\r\n");
    QTest::newRow("typed with a leading zero") << windows << "-"
                                               << " 090" << leadingZero << 1 << 90;
    QByteArray limits = CustomIni;
    limits.replace("UmbNummer=01688\r\n",
                   "UmbNummer=01688\r\nWahlversuche=5\r\nWahlabstand=3600\r\n");
    QTest::newRow("typed at the limits") << windows << "5"
                                         << "3600" << limits << 5 << 3600;
}

// A redial value the program would read as another is refused when OK is pressed: the box gets
// the focus, the dialog stays open and nothing is written until it is mended.
void OptionTest::redialOutOfRangeIsRefused_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    const char* attempts = "txtWahlversuche";
    const char* wait = "txtWahlabstand";
    QTest::newRow("attempts 9") << attempts << "9";
    QTest::newRow("attempts 0") << attempts << "0";
    QTest::newRow("attempts 6") << attempts << "6";
    QTest::newRow("attempts a letter") << attempts << "x";
    QTest::newRow("attempts empty") << attempts << "";
    QTest::newRow("wait 3601") << wait << "3601";
    QTest::newRow("wait 9999") << wait << "9999";
    QTest::newRow("wait negative") << wait << "-1";
    QTest::newRow("wait letters") << wait << "60s";
    QTest::newRow("wait empty") << wait << "";
    QTest::newRow("wait blank inside") << wait << "6 0";
}

void OptionTest::redialOutOfRangeIsRefused() {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    UseIni(CustomIni);
    OpenActive();
    auto* field = Find<QLineEdit>(box.toUtf8().constData());
    auto* pause = Find<QLineEdit>("txtPause");
    // Another change that must not be stored either while the dialog refuses.
    pause->setFocus();
    QTest::keyClicks(pause, "45");
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, typed);
    QCOMPARE(field->text(), typed);

    MessageBoxAnswerer boxes;
    boxes.Answer(QMessageBox::Ok);
    QTest::keyClick(Find<QPushButton>("cmdOK"), Qt::Key_Space);
    const QString expected = box == "txtWahlversuche"
                                 ? "Die Wahlversuche müssen eine Zahl von 1 bis 5 sein!"
                                 : "Der Wahlabstand muß eine Zahl von 0 bis 3600 Sekunden sein!";
    QCOMPARE(boxes.Texts(), QStringList{expected});
    QCOMPARE(boxes.Icons(), QList<QMessageBox::Icon>{QMessageBox::Critical});
    QVERIFY(dlg_->isVisible());
    QCOMPARE(dlg_->result(), int(QDialog::Rejected));
    ActivateAgain(dlg_.get(), "settings dialog");
    QCOMPARE(QApplication::focusWidget(), field);
    QCOMPARE(field->selectedText(), typed);
    QCOMPARE(dir_->Read(SettingsFileName), CustomIni);
    Settings stored;
    QVERIFY(LoadSettings(state_->Paths.IniPath(), stored));
    QCOMPARE(state_->Settings, stored);

    // Mended, the same OK stores everything.
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, "2");
    QTest::keyClick(Find<QPushButton>("cmdOK"), Qt::Key_Space);
    QVERIFY(!dlg_->isVisible());
    QCOMPARE(boxes.Texts().size(), 1);
    QCOMPARE(Ini("Modem", "PauseRuf"), QStringLiteral("45"));
    QCOMPARE(Ini("SCALL", box.mid(3)), QStringLiteral("2"));
}

void OptionTest::redialRoundTrip() {
    QFETCH(QByteArray, before);
    QFETCH(QString, attempts);
    QFETCH(QString, wait);
    QFETCH(QByteArray, after);
    QFETCH(int, loadedAttempts);
    QFETCH(int, loadedWait);
    UseIni(before);
    OpenActive();
    QCOMPARE(Find<QLineEdit>("txtWahlversuche")->text(),
             QString::number(state_->Settings.Wahlversuche));
    QCOMPARE(Find<QLineEdit>("txtWahlabstand")->text(),
             QString::number(state_->Settings.Wahlabstand));
    for (const auto& [name, typed] :
         {std::pair{"txtWahlversuche", attempts}, std::pair{"txtWahlabstand", wait}}) {
        if (typed != "-") {
            auto* box = Find<QLineEdit>(name);
            box->setFocus();
            box->selectAll();
            QTest::keyClick(box, Qt::Key_Delete);
            QTest::keyClicks(box, typed);
        }
    }
    QTest::mouseClick(Find<QPushButton>("cmdOK"), Qt::LeftButton);
    QVERIFY(!dlg_->isVisible());
    QCOMPARE(dir_->Read(SettingsFileName), after);
    QCOMPARE(state_->Settings.Wahlversuche, loadedAttempts);
    QCOMPARE(state_->Settings.Wahlabstand, loadedWait);
}

void OptionTest::modemInitLimit() {
    QVERIFY(!QFile::exists(state_->Paths.IniPath()));
    OpenActive();
    auto* box = Find<QLineEdit>("txtModeminit");
    box->setFocus();
    const QString typed = "AT&F&D2X4S0=0S7=60S11=70L0M0E1V1Q0&C1&K3+MS=V34";
    QTest::keyClicks(box, typed);
    QCOMPARE(box->text(), typed.left(40));
    QTest::mouseClick(Find<QPushButton>("cmdOK"), Qt::LeftButton);
    // A first file: the twelve keys, then the setup command as the thirteenth, in [Modem].
    QCOMPARE(KeyLines(dir_->Read(SettingsFileName)),
             QStringList({"Port=2", "Baudrate=2400", "Datenbits=8", "Stopbits=1", "Paritaet=keine",
                          "Handshake=kein", "Initstring=ATDT", "PauseRuf=27", "PauseUmb=32",
                          "Modeminit=" + typed.left(40), "Rufnummer=01681", "UmbNummer=01680",
                          "SCALLNr.=1234567"}));
}

void OptionTest::portDialogChangesTheDevicesShown() {
    UseIni(CustomIni);
    OpenActive();
    auto* com = Find<QComboBox>("cboCom");
    WhenModal portDialog("frmAnschlüsse", [](QDialog* ports) {
        auto* list = ports->findChild<QComboBox*>("cboCom2");
        QVERIFY(list != nullptr);
        list->setFocus();
        list->lineEdit()->selectAll();
        QTest::keyClicks(list->lineEdit(), "/dev/ttyUSB7");
        QTest::mouseClick(ports->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
    });
    QTest::keyClick(dlg_.get(), Qt::Key_N, Qt::AltModifier);
    QTRY_VERIFY(portDialog.Ran());
    QTRY_VERIFY(dlg_->findChild<QDialog*>("frmAnschlüsse") == nullptr);
    // Stored at once; the settings dialog shows it, its own choice unchanged.
    QCOMPARE(ReadIniValue(state_->Paths.IniPath(), "Ports", "COM2", "<missing>"),
             QString("/dev/ttyUSB7"));
    QCOMPARE(com->itemText(1), QStringLiteral("Com2  (/dev/ttyUSB7)"));
    QCOMPARE(com->currentText(), QStringLiteral("Com3  (/dev/ttyACM0)"));
    // The port dialog's OK stands even when the settings are not taken.
    QTest::mouseClick(Find<QPushButton>("cmdAbbrechen"), Qt::LeftButton);
    QByteArray expected = CustomIni;
    expected.replace("COM3=/dev/ttyACM0\r\n", "COM3=/dev/ttyACM0\r\nCOM2=/dev/ttyUSB7\r\n");
    QCOMPARE(dir_->Read(SettingsFileName), expected);
}

namespace {

// How far the text of `row` reaches in a picture of the list: the columns from the first to the
// last pixel that differs from the row's background.
int InkWidth(const QImage& image, const QRect& row) {
    const QColor background = image.pixelColor(row.topLeft());
    int first = -1;
    int last = -1;
    for (int x = row.left(); x <= row.right(); ++x) {
        for (int y = row.top(); y <= row.bottom(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                    std::abs(c.blue() - background.blue()) >
                96) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

}  // namespace

// A stable device name is long: the opened list shows each entry whole, with the style that
// sizes the list itself and with one that leaves it to us; the closed box, too narrow for it,
// names the whole device in its tool tip.
void OptionTest::portListShowsWholeDevices_data() {
    QTest::addColumn<QString>("style");
    QTest::newRow("Fusion") << "Fusion";
    QTest::newRow("Windows") << "Windows";
}

void OptionTest::portListShowsWholeDevices() {
    QFETCH(QString, style);
    const QString beforeName = QApplication::style()->name();
    QApplication::setStyle(QStyleFactory::create(style));
    const auto restore = qScopeGuard([&] { QApplication::setStyle(beforeName); });

    const QString device = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    QByteArray ini = CustomIni;
    ini.replace("COM3=/dev/ttyACM0\r\n", "COM3=/dev/ttyACM0\r\nCOM4=" + device.toLatin1() + "\r\n");
    UseIni(ini);
    OpenActive();
    auto* com = Find<QComboBox>("cboCom");
    const QString entry = "Com4  (" + device + ")";
    QCOMPARE(com->itemText(3), entry);
    QVERIFY(com->fontMetrics().horizontalAdvance(entry) > com->width());
    QCOMPARE(com->toolTip(), QStringLiteral("/dev/ttyACM0"));

    com->setFocus();
    QTest::keyClick(com, Qt::Key_Down, Qt::AltModifier);
    QAbstractItemView* view = com->view();
    QTRY_VERIFY(view->isVisible());
    QVERIFY(view->window()->geometry().right() <= com->screen()->geometry().right());
    const QImage picture = view->viewport()->grab().toImage();
    for (int row = 0; row < com->count(); ++row) {
        const QRect place =
            view->visualRect(view->model()->index(row, 0)).intersected(view->viewport()->rect());
        const int text = view->fontMetrics().horizontalAdvance(com->itemText(row));
        // Cut or elided, the text would stop short of its own width.
        QVERIFY2(InkWidth(picture, place) >= text - 2,
                 qPrintable(QStringLiteral("%1: %2 of %3 pixels")
                                .arg(com->itemText(row))
                                .arg(InkWidth(picture, place))
                                .arg(text)));
    }

    // The long one chosen from the list: the box's tip names its whole device.
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(!view->isVisible());
    QCOMPARE(com->currentText(), entry);
    const QPoint centre = com->rect().center();
    QHelpEvent hover(QEvent::ToolTip, centre, com->mapToGlobal(centre));
    QApplication::sendEvent(com, &hover);
    QTRY_COMPARE(QToolTip::text(), device);
    QToolTip::hideText();
}

void OptionTest::modemTestUsesWhatTheDialogShows_data() {
    QTest::addColumn<QString>("device");  // "sim", "sim silent", "missing", "no permission"
    QTest::addColumn<QString>("diagnosis");
    QTest::addColumn<QString>("dialogue");
    QTest::newRow("modem present") << "sim"
                                   << "Das Modem ist bereit. Es meldet sich mit:\nmodemsim"
                                   << "> AT\nAT\nOK\n> ATI\nATI\nmodemsim\nOK\n";
    QTest::newRow("silent modem") << "sim silent"
                                  << "Das Modem antwortet nicht. Prüfen Sie die Baudrate, das "
                                     "Kabel und ob das Modem eingeschaltet ist."
                                  << "> AT\n";
    QTest::newRow("missing device") << "missing"
                                    << "Das Gerät %1 gibt es nicht. Ist das Modem angeschlossen "
                                       "und eingeschaltet?"
                                    << "";
    QTest::newRow("no permission") << "no permission"
                                   << "Sie dürfen das Gerät %1 nicht benutzen."
                                   << "";
}

// The test tries Com2 at 9600 baud as chosen in the dialog, though Com3 and 2400 are stored.
void OptionTest::modemTestUsesWhatTheDialogShows() {
    QFETCH(QString, device);
    QFETCH(QString, diagnosis);
    QFETCH(QString, dialogue);
    if (device == "no permission" && ::geteuid() == 0) {
        QSKIP("root opens a device whatever its permissions say");
    }
    ModemSim sim(device == "sim silent" ? QStringList{"--silent"} : QStringList{});
    PseudoTerminal pty;
    QString path;
    if (device.startsWith("sim")) {
        QVERIFY(sim.Start());
        path = sim.Device();
    } else if (device == "missing") {
        path = dir_->File("ttyACM0");
    } else {
        QVERIFY(pty.IsOk());
        QVERIFY(::chmod(QFile::encodeName(pty.SlavePath()).constData(), 0) == 0);
        path = pty.SlavePath();
    }
    diagnosis.replace("%1", path);
    const QByteArray ini =
        "[Modem]\r\nPort=3\r\nBaudrate=2400\r\n[Ports]\r\nCOM2=" + path.toLocal8Bit() +
        "\r\nCOM3=" + dir_->File("ttyGone").toLocal8Bit() + "\r\n";
    UseIni(ini);
    OpenActive();
    auto* com = Find<QComboBox>("cboCom");
    com->setFocus();
    QTest::keyClick(com, Qt::Key_Up);
    QCOMPARE(com->currentText(), "Com2  (" + path + ")");
    auto* baud = Find<QComboBox>("cboBaud");
    baud->setFocus();
    QTest::keyClick(baud, Qt::Key_Down);
    QCOMPARE(baud->currentText(), QStringLiteral("9600"));

    QString shownDevice, shownDiagnosis, shownDialogue, caption;
    bool readOnly = false;
    bool layoutFits = false;
    WhenModal test(
        "frmModemtest",
        [&](QDialog* window) {
            shownDevice = window->findChild<QLabel*>("lblGerät")->text();
            shownDiagnosis = window->findChild<QLabel*>("lblErgebnis")->text();
            auto* box = window->findChild<QPlainTextEdit*>("txtDialog");
            shownDialogue = box->toPlainText();
            readOnly = box->isReadOnly() &&
                       box->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard);
            auto* close = window->findChild<QPushButton*>("cmdSchließen");
            caption = close->text();
            // The dialogue takes the room down to the diagnosis, which is as tall as its text
            // and ends just above the buttons.
            const auto* label = window->findChild<QLabel*>("lblErgebnis");
            const QRect boxPlace(box->mapTo(window, QPoint(0, 0)), box->size());
            const QRect labelPlace(label->mapTo(window, QPoint(0, 0)), label->size());
            const QRect closePlace(close->mapTo(window, QPoint(0, 0)), close->size());
            layoutFits = label->heightForWidth(label->width()) <= label->height() &&
                         boxPlace.bottom() < labelPlace.top() &&
                         labelPlace.top() - boxPlace.bottom() <= TwipsToPixelsY(120) &&
                         labelPlace.bottom() < closePlace.top() &&
                         closePlace.top() - labelPlace.bottom() <= TwipsToPixelsY(120) &&
                         box->height() >= TwipsToPixelsY(2000);
            QTest::mouseClick(close, Qt::LeftButton);
        },
        [](QDialog* window) {
            // Done: not running, and past the start (before it the label is still empty).
            const QString shown = window->findChild<QLabel*>("lblErgebnis")->text();
            return !static_cast<FrmModemtest*>(window)->IsRunning() && !shown.isEmpty() &&
                   shown != "Das Modem wird getestet...";
        });
    QTest::mouseClick(Find<QPushButton>("cmdModemtest"), Qt::LeftButton);
    // The test's window is shown, not run in a loop of its own: it runs on this one.
    QVERIFY(WaitFor([&test] { return test.Ran(); }, 15000));
    QVERIFY2(shownDevice.startsWith("Com2: " + path + "\n9600 Baud, 8 Datenbits, Parität keine"),
             qPrintable(shownDevice));
    QVERIFY2(shownDiagnosis.startsWith(diagnosis), qPrintable(shownDiagnosis));
    QCOMPARE(shownDialogue, dialogue);
    QVERIFY(readOnly);
    QVERIFY(layoutFits);
    QCOMPARE(caption, QStringLiteral("&Schließen"));
    // Back in the settings dialog, nothing saved by the test.
    QVERIFY(dlg_->isVisible());
    QCOMPARE(dir_->Read(SettingsFileName), ini);
    if (device.startsWith("sim")) {
        QVERIFY(sim.WaitForEvent("port", 2));
        QCOMPARE(sim.Events("port").last().value("state").toString(), QString("closed"));
    }
}

void OptionTest::modemTestCanBeStopped_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Abbrechen") << "button";
    QTest::newRow("Esc") << "escape";
    QTest::newRow("window manager") << "close";
}

void OptionTest::modemTestCanBeStopped() {
    QFETCH(QString, how);
    ModemSim sim({"--silent"});
    QVERIFY(sim.Start());
    sim.WriteIni(dir_->Path(), 2);
    QVERIFY(LoadSettings(state_->Paths.IniPath(), state_->Settings));
    OpenActive();
    QString caption;
    QPointer<QDialog> window;
    std::optional<ModemTestOutcome> outcome;
    WhenModal running(
        "frmModemtest",
        [&](QDialog* test) {
            window = test;
            QObject::connect(test, &QDialog::finished, test, [&, test] {
                outcome = static_cast<FrmModemtest*>(test)->Result().Outcome;
            });
            auto* button = test->findChild<QPushButton*>("cmdSchließen");
            caption = button->text();
            if (how == "button") {
                QTest::mouseClick(button, Qt::LeftButton);
            } else if (how == "escape") {
                QTest::keyClick(test, Qt::Key_Escape);
            } else {
                test->close();
            }
        },
        [](QDialog* test) { return static_cast<FrmModemtest*>(test)->IsRunning(); });
    QString after;
    WhenModal stopped(
        "frmModemtest",
        [&](QDialog* test) {
            after = test->findChild<QLabel*>("lblErgebnis")->text();
            test->findChild<QPushButton*>("cmdSchließen")->click();
        },
        [&](QDialog* test) {
            return running.Ran() && !static_cast<FrmModemtest*>(test)->IsRunning();
        });
    QTest::keyClick(dlg_.get(), Qt::Key_M, Qt::AltModifier);
    QTRY_VERIFY(running.Ran());
    QCOMPARE(caption, QStringLiteral("Abbre&chen"));
    // The button stops the test and leaves its window open; the other ways close it as well.
    QTRY_VERIFY(window == nullptr || !window->isVisible());
    QCOMPARE(stopped.Ran(), how == "button");
    // Stopped, not run into the silence.
    QCOMPARE(outcome, std::optional(ModemTestOutcome::Cancelled));
    if (how == "button") {
        QCOMPARE(after, QStringLiteral("Der Test wurde abgebrochen."));
    }
    QVERIFY(dlg_->isVisible());
    QVERIFY(sim.WaitForEvent("port", 2));
    QCOMPARE(sim.Events("port").last().value("state").toString(), QString("closed"));
    QCOMPARE(sim.Commands(), QStringList{"AT"});
}

QTEST_MAIN(OptionTest)
#include "tst_frmoption.moc"
