// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "common/helpcontext.h"
#include "common/programstate.h"
#include "dialogs/frmanschluesse.h"
#include "platform/serialdevices.h"
#include "storage/settings.h"
#include "support/dialogsupport.h"
#include "support/fakemainwindow.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

// A settings file as the Windows program leaves it: no [Ports].
const QByteArray WindowsIni =
    "[Modem]\r\nPort=2\r\nBaudrate=2400\r\nDatenbits=8\r\nStopbits=1\r\nParitaet=keine\r\n"
    "Handshake=kein\r\nInitstring=ATDT\r\nPauseRuf=27\r\nPauseUmb=32\r\n"
    "[SCALL]\r\nRufnummer=01681\r\nUmbNummer=01680\r\n[User]\r\nSCALLNr.=1234567\r\n";

// Names in the style of udev's by-id links. The adapter's sorts before the modem's, which the
// expected list order relies on.
const QString Modem = "usb-U.S._Robotics_USR5637_0000001-if00";
const QString Adapter = "usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0";

// The element that has the focus (in `window` when given): an editable list rather than its line
// edit.
QWidget* Focused(QWidget* window = nullptr) {
    QWidget* focus = window != nullptr ? window->focusWidget() : QApplication::focusWidget();
    // The line edit inside an editable list is what really holds the focus, and it carries no name
    // the tests could compare, so its list is returned instead.
    if (focus != nullptr && qobject_cast<QLineEdit*>(focus) != nullptr &&
        qobject_cast<QComboBox*>(focus->parentWidget()) != nullptr) {
        return focus->parentWidget();
    }
    return focus;
}

}  // namespace

class PortDialogTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void listsStableNamesFirstWithDescriptions();
    void choosingAnEntryStoresItsPathOnly();
    void typedPathIsStored();
    void storedMappingIsShownAndReplacedInPlace();
    void unchangedWritesNothing_data();
    void unchangedWritesNothing();
    void cancelWritesNothing_data();
    void cancelWritesNothing();
    void refusedPaths_data();
    void refusedPaths();
    void focusOrderKeysAndHelp();

  private:
    // Builds and shows the dialog from the state and devices that init prepared; dlg_ keeps the
    // ownership.
    FrmAnschluesse* Open();
    QComboBox* List(int n) {
        auto* list = dlg_->findChild<QComboBox*>(QStringLiteral("cboCom%1").arg(n));
        if (list == nullptr) {
            // The QtTest macros leave only the function they stand in, so a helper with a return
            // value cannot use them to end the test; qFatal stops the program instead of going on
            // with a null pointer.
            qFatal("no list cboCom%d", n);
        }
        return list;
    }
    QPushButton* Button(const char* name) {
        auto* button = dlg_->findChild<QPushButton*>(QString::fromUtf8(name));
        if (button == nullptr) {
            qFatal("no button %s", name);
        }
        return button;
    }
    // Selecting everything first makes the typed text replace the old path rather than add to it.
    void Type(int n, const QString& text) {
        QComboBox* list = List(n);
        list->setFocus();
        list->lineEdit()->selectAll();
        QTest::keyClicks(list->lineEdit(), text);
    }
    QString ById(const QString& name) const { return dir_->File("by-id/" + name); }

    // Declared in the order they are built, so that the members would also be destroyed dialog
    // first.
    std::unique_ptr<TempProgramDir> dir_;
    std::unique_ptr<ProgramState> state_;
    std::unique_ptr<FakeMainWindow> main_;
    std::unique_ptr<FrmAnschluesse> dlg_;
    QList<SerialDevice> devices_;
};

void PortDialogTest::init() {
    dir_ = std::make_unique<TempProgramDir>();
    state_ = std::make_unique<ProgramState>();
    state_->Paths.ProgramDirectory = dir_->Path();
    main_ = std::make_unique<FakeMainWindow>(*state_);
    // Stand-ins for the devices and the links udev makes to them.
    QVERIFY(QDir().mkpath(dir_->File("by-id")));
    dir_->Write("ttyACM0", "");
    dir_->Write("ttyUSB0", "");
    QVERIFY(QFile::link("../ttyACM0", ById(Modem)));
    QVERIFY(QFile::link("../ttyUSB0", ById(Adapter)));
    devices_ = ListSerialDevices(dir_->File("by-id"),
                                 {{dir_->File("ttyACM0"), "U.S. Robotics", "USR5637"},
                                  {dir_->File("ttyUSB0"), "Prolific", "USB-Serial Controller"},
                                  {"/dev/ttyS0", "", ""}});
}

void PortDialogTest::cleanup() {
    // The reverse order of building: the dialog was given the window and the state, and the window
    // was given the state, so each goes before what it refers to.
    dlg_.reset();
    main_.reset();
    state_.reset();
    dir_.reset();
}

FrmAnschluesse* PortDialogTest::Open() {
    dlg_ = std::make_unique<FrmAnschluesse>(*state_, devices_, main_.get());
    ShowActive(dlg_.get(), "port dialog");
    return dlg_.get();
}

void PortDialogTest::listsStableNamesFirstWithDescriptions() {
    // Only COM3 is mapped; the other three lists must show their default devices.
    dir_->Write(SettingsFileName, WindowsIni + "[Ports]\r\nCOM3=/dev/ttyACM0\r\n");
    FrmAnschluesse* dlg = Open();
    QCOMPARE(dlg->objectName(), QStringLiteral("frmAnschlüsse"));
    QVERIFY(dlg->windowFlags().testFlag(Qt::FramelessWindowHint));
    // Links come first, then the plain device paths. Both names of one device carry the same
    // description, and a device without one gets no brackets.
    const QStringList expected = {
        ById(Adapter) + "  (Prolific USB-Serial Controller)",
        ById(Modem) + "  (U.S. Robotics USR5637)",
        dir_->File("ttyACM0") + "  (U.S. Robotics USR5637)",
        dir_->File("ttyUSB0") + "  (Prolific USB-Serial Controller)",
        "/dev/ttyS0",
    };
    // Each list offers them all and shows the device its port opens now.
    const QStringList shown = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyACM0", "/dev/ttyS3"};
    for (int n = 1; n <= 4; ++n) {
        QComboBox* list = List(n);
        QVERIFY(list->isEditable());
        QCOMPARE(ItemTexts(list), expected);
        QCOMPARE(list->currentText(), shown[n - 1]);
    }
    // Comparing the whole list of titles also proves that there is just one frame.
    QStringList frames;
    for (auto* frame : dlg->findChildren<QGroupBox*>()) {
        frames << frame->title();
    }
    QCOMPARE(frames, QStringList{"Anschlüsse"});
    QCOMPARE(Button("cmdOK")->text(), QStringLiteral("&OK"));
    QVERIFY(Button("cmdOK")->isDefault());
    QCOMPARE(Button("cmdAbbrechen")->text(), QStringLiteral("&Abbrechen"));
    QCOMPARE(Button("cmdHilfe")->text(), QStringLiteral("&Hilfe"));
}

void PortDialogTest::choosingAnEntryStoresItsPathOnly() {
    dir_->Write(SettingsFileName, WindowsIni);
    Open();
    // The second entry, the modem's stable name, taken from the open list.
    QComboBox* list = List(2);
    list->setFocus();
    // Alt+Down opens a combo box from the keyboard. Opening and closing may take some turns of the
    // event loop, so the checks on the list's view retry.
    QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
    QTRY_VERIFY(list->view()->isVisible());
    // Row 1 is the second entry, counted from 0.
    list->view()->setCurrentIndex(list->model()->index(1, 0));
    QTest::keyClick(list->view(), Qt::Key_Return);
    QTRY_VERIFY(!list->view()->isVisible());
    // The description in brackets belongs to the list entry alone and must not get into the edit
    // field, from where it would be stored as part of the path.
    QCOMPARE(list->currentText(), ById(Modem));

    QTest::mouseClick(Button("cmdOK"), Qt::LeftButton);
    QVERIFY(!dlg_->isVisible());
    QCOMPARE(dlg_->result(), int(QDialog::Accepted));
    // Only the changed port is written: the defaults shown for the other three stay out of the
    // file, and the new section goes to its end.
    QCOMPARE(dir_->Read(SettingsFileName),
             WindowsIni + "[Ports]\r\nCOM2=" + ById(Modem).toLocal8Bit() + "\r\n");
}

void PortDialogTest::typedPathIsStored() {
    dir_->Write(SettingsFileName, WindowsIni);
    Open();
    // The spaces around the path are dropped on storing, while the one inside the next path has to
    // survive.
    Type(3, " /dev/ttyUSB3 ");
    Type(4, "/dev/serial/by-id/usb-Modem Ä-if00");
    // Return in a list presses the default button, so this stores just as a click on OK does.
    QTest::keyClick(List(4), Qt::Key_Return);
    QVERIFY(!dlg_->isVisible());
    QCOMPARE(dlg_->result(), int(QDialog::Accepted));
    // The file is in Windows-1252, where Ä is the single byte C4 and not the two bytes of UTF-8.
    QCOMPARE(dir_->Read(SettingsFileName),
             WindowsIni +
                 "[Ports]\r\nCOM3=/dev/ttyUSB3\r\nCOM4=/dev/serial/by-id/usb-Modem "
                 "\xC4-if00\r\n");
}

void PortDialogTest::storedMappingIsShownAndReplacedInPlace() {
    // Here [Ports] stands at the top, so a section that was moved or written anew at the end would
    // be noticed.
    const QByteArray ini = "[Ports]\r\nCOM1=/dev/ttyS0\r\nCOM2=/dev/ttyUSB0\r\n" + WindowsIni;
    dir_->Write(SettingsFileName, ini);
    Open();
    QCOMPARE(List(1)->currentText(), QStringLiteral("/dev/ttyS0"));
    QCOMPARE(List(2)->currentText(), QStringLiteral("/dev/ttyUSB0"));
    Type(2, "/dev/ttyACM1");
    QTest::mouseClick(Button("cmdOK"), Qt::LeftButton);
    QByteArray expected = ini;
    // Nothing but the value of COM2 may differ; COM1 and all other lines keep their place and
    // their bytes.
    expected.replace("COM2=/dev/ttyUSB0", "COM2=/dev/ttyACM1");
    QCOMPARE(dir_->Read(SettingsFileName), expected);
}

void PortDialogTest::unchangedWritesNothing_data() {
    QTest::addColumn<bool>("withFile");
    QTest::newRow("Windows file") << true;
    QTest::newRow("no file") << false;
}

void PortDialogTest::unchangedWritesNothing() {
    QFETCH(bool, withFile);
    if (withFile) {
        dir_->Write(SettingsFileName, WindowsIni);
    }
    Open();
    // Touched but left as it was.
    Type(2, "/dev/ttyS1");
    QTest::mouseClick(Button("cmdOK"), Qt::LeftButton);
    QVERIFY(!dlg_->isVisible());
    QCOMPARE(dlg_->result(), int(QDialog::Accepted));
    if (withFile) {
        QCOMPARE(dir_->Read(SettingsFileName), WindowsIni);
    } else {
        // OK without a change must not create a settings file either.
        QVERIFY(!QFile::exists(dir_->File(SettingsFileName)));
    }
}

void PortDialogTest::cancelWritesNothing_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("Esc") << true;
    QTest::newRow("Abbrechen") << false;
}

void PortDialogTest::cancelWritesNothing() {
    QFETCH(bool, escape);
    dir_->Write(SettingsFileName, WindowsIni);
    Open();
    // There has to be a real change, otherwise the unchanged file would prove nothing about
    // cancelling.
    Type(1, "/dev/ttyUSB1");
    if (escape) {
        // The key goes to the list and not to the dialog, so Esc has to work from within an edit
        // field.
        QTest::keyClick(List(1), Qt::Key_Escape);
    } else {
        QTest::mouseClick(Button("cmdAbbrechen"), Qt::LeftButton);
    }
    QVERIFY(!dlg_->isVisible());
    QCOMPARE(dlg_->result(), int(QDialog::Rejected));
    QCOMPARE(dir_->Read(SettingsFileName), WindowsIni);
}

void PortDialogTest::refusedPaths_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    // The messages name Com3 because the test puts each bad path into the third list.
    const QString notAbsolute =
        "Für Com3 fehlt ein vollständiger Pfad. Er beginnt mit /, zum "
        "Beispiel /dev/ttyUSB0.";
    const QString control = "Der Pfad für Com3 enthält ein Steuerzeichen!";
    QTest::newRow("relative") << "ttyUSB0" << notAbsolute;
    QTest::newRow("empty") << "" << notAbsolute;
    // The tilde is a shell notation and is not expanded, so this counts as a path without a
    // leading slash.
    QTest::newRow("home directory") << "~/modem" << notAbsolute;
    // Written as it stands, the part after the line break would become a line of its own in the
    // file and set COM4.
    QTest::newRow("line break") << "/dev/ttyUSB0\nCOM4=/etc/passwd" << control;
    QTest::newRow("tab") << "/dev/tty\tUSB0" << control;
    QTest::newRow("escape") << "/dev/tty\x1b[2J" << control;
    // Cyrillic letters have no code in Windows-1252, so this path is absolute and free of control
    // characters but still cannot be stored.
    QTest::newRow("outside Windows-1252") << "/dev/serial/by-id/usb-Модем"
                                          << "Der Pfad für Com3 enthält Zeichen, die in der "
                                             "Datei Rufblitz.INI nicht gespeichert werden können!";
}

void PortDialogTest::refusedPaths() {
    QFETCH(QString, path);
    QFETCH(QString, message);
    dir_->Write(SettingsFileName, WindowsIni);
    Open();
    Type(2, "/dev/ttyUSB2");  // a good one beside it is not stored either
    // Pasted: what no key press gives.
    List(3)->setEditText(path);
    // Has to be ready before the click, since the message box opens while the click is still being
    // handled.
    MessageBoxAnswerer answerer;
    answerer.Answer(QMessageBox::Ok);
    QTest::mouseClick(Button("cmdOK"), Qt::LeftButton);
    // Comparing the whole list also proves that only one message appeared.
    QCOMPARE(answerer.Texts(), QStringList{message});
    QCOMPARE(answerer.Icons(), QList<QMessageBox::Icon>{QMessageBox::Critical});
    QVERIFY(dlg_->isVisible());
    // The box to correct has the dialog's focus, its text selected.
    QCOMPARE(Focused(dlg_.get()), List(3));
    QCOMPARE(List(3)->lineEdit()->selectedText(), List(3)->currentText());
    QCOMPARE(dir_->Read(SettingsFileName), WindowsIni);
}

void PortDialogTest::focusOrderKeysAndHelp() {
    Open();
    const QStringList order = {"cboCom1", "cboCom2",      "cboCom3",  "cboCom4",
                               "cmdOK",   "cmdAbbrechen", "cmdHilfe", "cboCom1"};
    for (const QString& name : order) {
        QWidget* element = Focused();
        QVERIFY(element != nullptr);
        QCOMPARE(element->objectName(), name);
        QCOMPARE(int(HelpContext(element)), int(HelpPorts));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    for (int n = 1; n <= 4; ++n) {
        Button("cmdHilfe")->setFocus();
        QTest::keyClick(dlg_.get(), char('0' + n), Qt::AltModifier);
        QCOMPARE(Focused(), List(n));
    }

    FakeHelp help;
    state_->Adapters.Help = &help;
    QTest::mouseClick(Button("cmdHilfe"), Qt::LeftButton);
    QCOMPARE(help.Topics, QList<int>{1020});
    QVERIFY(dlg_->isVisible());
    state_->Adapters.Help = nullptr;
}

// Creates the QApplication that widgets need, unlike the macro for tests without one.
QTEST_MAIN(PortDialogTest)
#include "tst_frmanschluesse.moc"
