// SPDX-License-Identifier: GPL-3.0-or-later
// Every window as a screen reader finds it, read through QAccessible as the AT-SPI bridge reads
// it: the window's name, and for each element a user reaches its role, the name spoken for it
// and the label it is tied to. One table over all windows; an element a user reaches by keys
// that the table does not name fails the window, and so do two captions with one access key.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QMultiMap>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "common/panel3d.h"
#include "common/programstate.h"
#include "dialogs/frmanschluesse.h"
#include "dialogs/frmempfaenger.h"
#include "dialogs/frmgruppe.h"
#include "dialogs/frminfo.h"
#include "dialogs/frmlogdat.h"
#include "dialogs/frmmodemdialog.h"
#include "dialogs/frmmodemtest.h"
#include "dialogs/frmoption.h"
#include "dialogs/frmrufgruppen.h"
#include "dialogs/frmsenden.h"
#include "dialogs/frmumbuchen.h"
#include "dialogs/helpviewer.h"
#include "platform/launcherstore.h"
#include "shell/hauptform.h"
#include "storage/log.h"
#include "storage/recipients.h"
#include "storage/settings.h"
#include "support/accessibletree.h"
#include "support/forwardingport.h"
#include "support/scriptedport.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

using Role = QAccessible::Role;

// One element as a screen reader meets it.
struct Spoken {
    const char* element;  // objectName
    Role role;
    // The name spoken for it; for a combo box, which Qt names by its entry on Linux, the name of
    // its label.
    const char* name;
    // The objectName of the label it is "labelled by", "" for none (buttons; lists and tables,
    // which Qt 6.4 ties to no label).
    const char* label = "";
    const char* description = nullptr;  // when it has one
    bool showing = true;                // false: hidden from a screen reader
};

struct WindowCase {
    const char* key;
    Role role;
    const char* name;
    std::vector<Spoken> elements;
};

const WindowCase Windows[] = {
    {"main",
     Role::Window,
     "Rufblitz 1.20",
     {
         {"cboName", Role::ComboBox, "Name", "Bezeichnung1_4",
          "Hier wählen Sie gespeicherte Empfänger aus"},
         {"txtEmpfängernummer", Role::EditableText, "Rufnummer", "Bezeichnung1_3"},
         {"txtNachricht", Role::EditableText, "Nachricht eingeben", "lblNachricht",
          "Hier geben Sie die Sendenachricht ein"},
         {"cmdSenden", Role::Button, "Ruf senden", "", "Klicken Sie hier zum Rufsenden"},
         {"Frame3D2", Role::StatusBar, ""},
         {"txtStatus", Role::EditableText, "Status"},
     }},
    {"transmission",
     Role::Dialog,
     "Ruf senden",
     {
         {"cmdAbbrechen", Role::Button, "Rufen abbrechen"},
         {"fmeStatus", Role::StatusBar, ""},
         {"txtStatus", Role::EditableText, "Status"},
         // The radio waves only decorate.
         {"Panel3D1", Role::Border, "", "", nullptr, false},
         {"Funkwellen", Role::Border, "", "", nullptr, false},
     }},
    {"modem test",
     Role::Dialog,
     "Modem testen",
     {
         {"cmdSchließen", Role::Button, "Abbrechen"},
         {"cmdHilfe", Role::Button, "Hilfe"},
         {"txtDialog", Role::EditableText, "Modemdialog"},
         // Selectable, so that a command it names can be copied; it reads as its text.
         {"lblErgebnis", Role::StaticText, "Das Modem wird getestet..."},
     }},
    {"book",
     Role::Dialog,
     "Empfänger",
     {
         {"cboName", Role::ComboBox, "Name", "lblName"},
         {"txtEmpfängernummer", Role::EditableText, "Rufnummer", "lblEmpfängernummer"},
         {"txtNachricht", Role::EditableText, "Standard-Nachricht", "lblNachricht"},
         {"cmdNEU", Role::Button, "Neu"},
         {"cmdÄndern", Role::Button, "Ändern"},
         {"cmdLöschen", Role::Button, "Löschen"},
         {"cmdAbbrechen", Role::Button, "Abbrechen"},
         {"cmdHilfe", Role::Button, "Hilfe"},
         {"txtName", Role::EditableText, "Name", "", nullptr, false},
     }},
    {"book, change",
     Role::Dialog,
     "Empfänger",
     {
         {"txtName", Role::EditableText, "Name", "lblName"},
         {"txtEmpfängernummer", Role::EditableText, "Rufnummer", "lblEmpfängernummer"},
         {"txtNachricht", Role::EditableText, "Standard-Nachricht", "lblNachricht"},
         {"cmdändernspeichern", Role::Button, "Speichern"},
         {"cmdNeu_Abbrechen", Role::Button, "Abbrechen"},
         {"cmdHilfe", Role::Button, "Hilfe"},
         {"cboName", Role::ComboBox, "", "", nullptr, false},
     }},
    {"book, new",
     Role::Dialog,
     "Empfänger",
     {
         {"txtName", Role::EditableText, "Name", "lblName"},
         {"txtEmpfängernummer", Role::EditableText, "Rufnummer", "lblEmpfängernummer"},
         {"txtNachricht", Role::EditableText, "Standard-Nachricht", "lblNachricht"},
         {"cmdNeu_speichern", Role::Button, "Speichern"},
         {"cmdNeu_Abbrechen", Role::Button, "Abbrechen"},
         {"cmdHilfe", Role::Button, "Hilfe"},
     }},
    {"log viewer",
     Role::Dialog,
     "Logdatei",
     {
         {"grd", Role::Table, "Logdatei"},
         {"txtText", Role::EditableText, "gesendete Nachricht", "Bezeichnung1"},
         {"cmdEintragLöschen", Role::Button, "Eintrag löschen"},
         {"cmdLöschen", Role::Button, "Logdatei löschen"},
         {"cmdAbbrechen", Role::Button, "Abbrechen"},
         {"cmdHilfe", Role::Button, "Hilfe"},
         {"cmdModemdialog", Role::Button, "Modemdialog...", "",
          "Zeigt, was das Modem beim letzten Ruf gesagt hat"},
     }},
    {"modem dialogue",
     Role::Dialog,
     "Modemdialog des letzten Rufs",
     {
         {"txtModemdialog", Role::EditableText, "Modemdialog"},
         {"cmdKopieren", Role::Button, "Kopieren"},
         {"cmdSchließen", Role::Button, "Schließen"},
     }},
    {"settings",
     Role::Dialog,
     "Grundeinstellungen",
     {
         {"cboCom", Role::ComboBox, "Com-Port", "lblCom"},
         {"cboBaud", Role::ComboBox, "Baudrate", "lblBaud"},
         {"cboDatenbits", Role::ComboBox, "Datenbits", "lblDatenbits"},
         {"cboParität", Role::ComboBox, "Parität", "lblParität"},
         {"cboStopbits", Role::ComboBox, "Stopbits", "lblStopbits"},
         {"cboHandshake", Role::ComboBox, "Handshake", "lblHandshake"},
         {"txtInitstring", Role::EditableText, "Initstring", "lblInitstring"},
         {"txtModeminit", Role::EditableText, "Modem-Initialisierung", "lblModeminit"},
         {"cmdAnschlüsse", Role::Button, "Anschlüsse...", "",
          "Legt fest, welches Gerät für welchen Com-Port steht"},
         {"cmdModemtest", Role::Button, "Modem testen", "",
          "Prüft, ob das Modem am gewählten Com-Port antwortet"},
         {"txtRufnummer", Role::EditableText, "Rufnummer", "lblRufnummer"},
         {"txtPause", Role::EditableText, "Pause", "lblPause"},
         {"txtSCALLNummer", Role::EditableText, "SCALL Nr.", "lblSCALLNummer"},
         {"txtWahlversuche", Role::EditableText, "Wahlversuche", "lblWahlversuche"},
         {"txtWahlabstand", Role::EditableText, "Wahlabstand (s)", "lblWahlabstand"},
         {"txtUmbNummer", Role::EditableText, "Rufnummer", "lblUmbNummer"},
         {"txtPauseUmb", Role::EditableText, "Pause", "lblPauseUmb"},
         {"cmdOK", Role::Button, "OK"},
         // The Windows program's English caption; in German what it does.
         {"cmdAbbrechen", Role::Button, "Cancel", "",
          "Schließt die Grundeinstellungen, ohne zu speichern"},
         {"cmdHilfe", Role::Button, "Hilfe"},
         {"linModem", Role::Border, "", "", nullptr, false},
     }},
    {"ports",
     Role::Dialog,
     "Anschlüsse",
     {
         {"cboCom1", Role::ComboBox, "Com1", "lblCom1"},
         {"cboCom2", Role::ComboBox, "Com2", "lblCom2"},
         {"cboCom3", Role::ComboBox, "Com3", "lblCom3"},
         {"cboCom4", Role::ComboBox, "Com4", "lblCom4"},
         {"cmdOK", Role::Button, "OK"},
         {"cmdAbbrechen", Role::Button, "Abbrechen"},
         {"cmdHilfe", Role::Button, "Hilfe"},
     }},
    {"groups",
     Role::Dialog,
     "Gruppen",
     {
         {"lstGruppen", Role::List, "Gruppen"},
         {"cmdNeu", Role::Button, "Neu"},
         {"cmdLöschen", Role::Button, "Löschen"},
         {"txtGruppenname", Role::EditableText, "Name", "lblGruppenname"},
         {"lstMitglieder", Role::List, "Mitglieder"},
         {"cmdOK", Role::Button, "OK"},
         {"cmdAbbrechen", Role::Button, "Abbrechen"},
         {"cmdHilfe", Role::Button, "Hilfe"},
     }},
    {"icon",
     Role::Dialog,
     "Icon ablegen",
     {
         // No label beside it: the frame's caption is its label.
         {"cboGruppen", Role::ComboBox, "Programm-Gruppe", "Frame3D1",
          "Wählen Sie die Programm-Gruppe aus, in der das Icon installiert wird. Sie können hier "
          "auch eine neue Gruppe angeben."},
         {"cmdOK", Role::Button, "OK"},
         {"cmdAbbrechen", Role::Button, "Abbrechen"},
         {"Text2", Role::EditableText, "Hinweis", "Frame3D1"},
     }},
    {"re-registration",
     Role::Dialog,
     "Empfänger umbuchen",
     {
         {"txtSCALLNummer", Role::EditableText, "Empfängernr.", "lblSCALLNummer"},
         {"txtLegitimation", Role::EditableText, "EmpfängerID", "lblLegitimation"},
         {"txtPLZ", Role::EditableText, "neue PLZ", "lblPLZ"},
         {"Befehl1", Role::Button, "Umbuchen"},
         {"Befehl2", Role::Button, "Abbrechen"},
     }},
    {"about",
     Role::Dialog,
     "Über Rufblitz",
     {
         {"Bild1", Role::Graphic, "Funkrufempfänger"},
         {"Bild2", Role::Graphic, "Rufblitz"},
         {"txtVersion", Role::StaticText, "Rufblitz 1.20"},
         {"Befehl1", Role::Button, "Ach so...", "", "Schließt die Information über Rufblitz"},
         {"Linie1", Role::Border, "", "", nullptr, false},
         {"Bild3", Role::Border, "", "", nullptr, false},
     }},
    {"help",
     Role::Window,
     "Rufblitz-Hilfe",
     {
         {"txtSuchen", Role::EditableText, "Suchen nach", "lblSuchen"},
         {"lstThemen", Role::List, "Themen"},
         {"txtThema", Role::StaticText, "Thema"},
         {"cmdInhalt", Role::Button, "Inhalt"},
         {"cmdSchliessen", Role::Button, "Schließen"},
     }},
};

// A part a user reaches inside an element the table names: the entries of a list, the cells of
// a table, a text's scrolled area.
bool InsideANamedElement(const AccessibleElement& e) {
    return e.role == Role::ListItem || e.role == Role::Cell || e.role == Role::ColumnHeader ||
           e.role == Role::RowHeader || e.objectName.startsWith(QLatin1String("qt_"));
}

// The line of an editable combo box, which speaks for it while the user types.
bool LineOfACombo(const AccessibleElement& e) {
    return e.object != nullptr && qobject_cast<const QComboBox*>(e.object->parent()) != nullptr;
}

// The access key of a caption ("Na&me": "m"), "" for none.
QString AccessKey(const QString& caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] == u'&') {
            if (caption[i + 1] != u'&') {
                return caption.mid(i + 1, 1).toLower();
            }
            ++i;
        }
    }
    return {};
}

// The captions of `window` that show an access key, by key.
QMultiMap<QString, QString> AccessKeys(QWidget* window) {
    QMultiMap<QString, QString> keys;
    auto add = [&](const QString& caption) {
        if (const QString key = AccessKey(caption); !key.isEmpty()) {
            keys.insert(key, caption);
        }
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->window() != window) {
            continue;
        }
        if (auto* label = qobject_cast<QLabel*>(w)) {
            add(label->text());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            add(button->text());
        } else if (auto* frame = qobject_cast<QGroupBox*>(w)) {
            add(frame->title());
        } else if (auto* bar = qobject_cast<QMenuBar*>(w)) {
            for (QAction* menu : bar->actions()) {
                add(menu->text());
            }
        }
    }
    return keys;
}

// The windows with sample data, each made and shown as the program shows it.
class OpenWindows {
  public:
    OpenWindows() {
        state_.Paths.ProgramDirectory = dir_.Path();
        dir_.Write("Rufblitz.INI", "[Gruppen]\r\nBereitschaft=Meier;Müller\r\n");
        LoadSettings(state_.Paths.IniPath(), state_.Settings);
        AddRecipient(state_.Paths.BookPath(), "Meier", "1234567", "112");
        AddRecipient(state_.Paths.BookPath(), "Müller", "2345678", "0815");
        LogRecord record;
        record.Result = QStringLiteral("Funkruf wurde angenommen");
        record.Message = QStringLiteral("112");
        AppendLogRecord(state_.Paths.LogPath(), record, QStringLiteral("Meier"),
                        QDateTime(QDate(2026, 12, 21), QTime(9, 12, 5)));
        help_.SetHelpFile(QStringLiteral(RUFBLITZ_SOURCE_DIR "/help/RUFBLITZ.HLP"));
        // A scripted modem in simulated time: a call or a test stays at its first step until a
        // test moves the time on.
        state_.Adapters.NewSerialPort = [this]() -> std::unique_ptr<SerialPort> {
            return std::make_unique<ForwardingPort>(port_);
        };
    }

    QWidget* Open(const QString& key) {
        if (key == "main") {
            auto main = std::make_unique<Hauptform>(state_);
            main->Load();
            return Keep(std::move(main));
        }
        if (key.startsWith("book")) {
            auto* book = Show(std::make_unique<FrmEmpfaenger>(state_));
            auto* list = book->findChild<QComboBox*>("cboName");
            list->setCurrentIndex(0);
            if (key == "book, change") {
                book->findChild<QPushButton*>("cmdÄndern")->click();
            } else if (key == "book, new") {
                book->findChild<QPushButton*>("cmdNEU")->click();
            }
            return book;
        }
        if (key == "transmission") {
            return Show(std::make_unique<FrmSenden>(
                state_, PageRequest{"1234567", "112", false, QStringLiteral("Meier")}));
        }
        if (key == "modem test") {
            auto* test = Show(std::make_unique<FrmModemtest>(state_, state_.Settings,
                                                             QStringLiteral("/dev/ttyS1")));
            // Read while the test runs.
            if (!WaitFor([test] { return test->IsRunning(); })) {
                qWarning("the modem test did not start");
            }
            return test;
        }
        if (key == "log viewer") {
            return Show(std::make_unique<FrmLogDat>(state_));
        }
        if (key == "modem dialogue") {
            return Show(std::make_unique<FrmModemdialog>(state_));
        }
        if (key == "settings") {
            return Show(std::make_unique<FrmOption>(state_));
        }
        if (key == "ports") {
            return Show(std::make_unique<FrmAnschluesse>(
                state_, QList<SerialDevice>{{"/dev/ttyUSB0", "usb-Modem-if00"}}));
        }
        if (key == "groups") {
            return Show(std::make_unique<FrmRufgruppen>(state_));
        }
        if (key == "icon") {
            return Show(std::make_unique<FrmGruppe>(state_, launchers_));
        }
        if (key == "re-registration") {
            return Show(std::make_unique<FrmUmbuchen>(state_));
        }
        if (key == "about") {
            return Show(std::make_unique<FrmInfo>(state_));
        }
        if (key == "help") {
            help_.ShowContents(nullptr);
            return help_.Window();
        }
        return nullptr;
    }

    SimulatedTime& Time() { return time_; }

  private:
    QWidget* Keep(std::unique_ptr<QWidget> window) {
        QWidget* shown = window.get();
        kept_.push_back(std::move(window));
        if (!QTest::qWaitForWindowExposed(shown)) {
            qWarning("%s did not show", qPrintable(shown->objectName()));
        }
        return shown;
    }
    template <typename Window>
    Window* Show(std::unique_ptr<Window> window) {
        Window* shown = window.get();
        shown->setAttribute(Qt::WA_DeleteOnClose, false);
        shown->show();
        Keep(std::move(window));
        return shown;
    }

    TempProgramDir dir_;
    PrivateXdgHomes xdg_;
    ProgramState state_;
    SimulatedTime time_{state_};
    ScriptedPort port_{time_.clock};
    LauncherStore launchers_;
    HelpViewer help_;
    std::vector<std::unique_ptr<QWidget>> kept_;
};

}  // namespace

class ScreenReaderTest : public QObject {
    Q_OBJECT

  private slots:
    void everyWindow_data();
    void everyWindow();
    void chosenEntriesAreTold_data();
    void chosenEntriesAreTold();
    void modemTestIsTold();
};

void ScreenReaderTest::everyWindow_data() {
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(Windows)); ++i) {
        QTest::newRow(Windows[i].key) << i;
    }
}

void ScreenReaderTest::everyWindow() {
    QFETCH(int, index);
    const WindowCase& w = Windows[index];
    OpenWindows windows;
    QWidget* window = windows.Open(QString::fromUtf8(w.key));
    QVERIFY(window != nullptr);
    const QList<AccessibleElement> tree = AccessibleTree(window);
    QCOMPARE(tree.first().role, w.role);
    QCOMPARE(tree.first().name, QString::fromUtf8(w.name));

    QStringList listed;
    for (const Spoken& s : w.elements) {
        const QString name = QString::fromUtf8(s.element);
        listed << name;
        const AccessibleElement* e = FindElement(tree, name);
        QVERIFY2(e != nullptr, qPrintable(name + " is not in the tree"));
        const QString line = Describe(*e);
        QVERIFY2(e->role == s.role, qPrintable(line));
        QVERIFY2(e->showing == s.showing, qPrintable(line));
        if (!s.showing) {
            continue;
        }
        if (s.role == Role::ComboBox) {
            QVERIFY2(e->labelledBy.contains(QString::fromUtf8(s.name)), qPrintable(line));
        } else {
            QVERIFY2(e->name == QString::fromUtf8(s.name), qPrintable(line));
        }
        const QString label = QString::fromUtf8(s.label);
        const QObject* labelObject = nullptr;
        for (const QObject* o : e->labelObjects) {
            if (o->objectName() == label || (label.isEmpty() && qobject_cast<const QLabel*>(o))) {
                labelObject = o;
            }
        }
        QVERIFY2(label.isEmpty() ? labelObject == nullptr : labelObject != nullptr,
                 qPrintable(line));
        if (s.description != nullptr) {
            QVERIFY2(e->description == QString::fromUtf8(s.description), qPrintable(line));
        }
        // A drop-down list says its entry as its description (Qt names it by it, but a screen
        // reader says the label instead).
        const auto* list = qobject_cast<const QComboBox*>(e->object);
        if (list != nullptr && !list->isEditable() && list->currentIndex() >= 0) {
            QVERIFY2(e->description == list->currentText(), qPrintable(line));
        }
    }

    // Nothing a user reaches by keys is left without a name or out of the table, and no panel
    // drawn around an input is spoken.
    for (const AccessibleElement& e : FocusableElements(window)) {
        if (InsideANamedElement(e)) {
            continue;
        }
        if (LineOfACombo(e)) {
            QVERIFY2(!e.name.isEmpty(), qPrintable(Describe(e)));
            continue;
        }
        QVERIFY2(listed.contains(e.objectName), qPrintable("not in the table: " + Describe(e)));
    }
    for (const AccessibleElement& e : tree) {
        QVERIFY2(qobject_cast<Panel3D*>(e.object) == nullptr || !e.showing,
                 qPrintable(Describe(e)));
    }

    // Each access key the window shows leads to one place only.
    const QMultiMap<QString, QString> keys = AccessKeys(window);
    for (const QString& key : keys.uniqueKeys()) {
        QVERIFY2(keys.count(key) == 1, qPrintable(QStringList(keys.values(key)).join(", ")));
    }
}

// An entry chosen with the keys in a closed drop-down list is announced (a screen reader learns
// of no change of a Qt 6.4 list's entry otherwise); one chosen in the open list is not, it was
// read out there.
void ScreenReaderTest::chosenEntriesAreTold_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("told");  // after Home, Down, Down
    QTest::newRow("main window") << "main"
                                 << "cboName"
                                 << QStringList{"Meier", "Müller", "Bereitschaft (Gruppe)"};
    QTest::newRow("settings") << "settings"
                              << "cboBaud" << QStringList{"1200", "2400", "9600"};
}

void ScreenReaderTest::chosenEntriesAreTold() {
    QFETCH(QString, window);
    QFETCH(QString, list);
    QFETCH(QStringList, told);
    OpenWindows windows;
    QWidget* shown = windows.Open(window);
    shown->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(shown));
    auto* box = shown->findChild<QComboBox*>(list);
    box->setFocus(Qt::ShortcutFocusReason);
    AccessibilityEvents events;
    QStringList heard;
    for (Qt::Key key : {Qt::Key_Home, Qt::Key_Down, Qt::Key_Down}) {
        QTest::keyClick(box, key);
        QVERIFY(events.WaitForAnnouncement());
        heard << events.TakeAnnouncements();
        QCOMPARE(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Description),
                 box->currentText());
    }
    QCOMPARE(heard, told);
    // Chosen in the open list: read out there, not told again.
    box->showPopup();
    QTRY_VERIFY(box->view()->isVisible());
    QTest::keyClick(box->view(), Qt::Key_Up);
    QTest::keyClick(box->view(), Qt::Key_Return);
    QTRY_VERIFY(!box->view()->isVisible());
    QCOMPARE(box->currentText(), told.at(1));
    QTest::qWait(50);
    QCOMPARE(events.TakeAnnouncements(), QStringList{});
}

// What the modem test finds is heard as it shows, the focus staying on the window's button.
void ScreenReaderTest::modemTestIsTold() {
    AccessibilityEvents events;
    OpenWindows windows;
    auto* test = static_cast<FrmModemtest*>(windows.Open(QStringLiteral("modem test")));
    QVERIFY(QTest::qWaitForWindowActive(test));
    QVERIFY(windows.Time().RunUntil([test] { return !test->IsRunning(); }));
    QVERIFY(events.WaitForAnnouncement());
    QCOMPARE(events.TakeAnnouncements(),
             (QStringList{"Das Modem wird getestet...",
                          "Das Modem ist bereit: es antwortet auf AT mit OK. Auf ATI gibt es "
                          "keine Auskunft."}));
    QCOMPARE(QApplication::focusWidget(), test->findChild<QPushButton*>("cmdSchließen"));
}

QTEST_MAIN(ScreenReaderTest)
#include "tst_windows.moc"
