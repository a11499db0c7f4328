// SPDX-License-Identifier: GPL-3.0-or-later
// The main window Hauptform, driven through its real widgets offscreen; calls run against a
// scripted modem in simulated time.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>
#include <QWheelEvent>
#include <QWindow>

#include "common/editmenu.h"
#include "common/helpcontext.h"
#include "common/helpengine.h"
#include "common/inputrules.h"
#include "common/programstate.h"
#include "common/twips.h"
#include "dialogs/frmsenden.h"
#include "platform/paths.h"
#include "shell/groupreport.h"
#include "shell/hauptform.h"
#include "shell/program.h"
#include "shell/statuslinerule.h"
#include "shell/windows.h"
#include "storage/log.h"
#include "storage/recipients.h"
#include "storage/settings.h"
#include "support/accessibletree.h"
#include "support/dialogsupport.h"
#include "support/forwardingport.h"
#include "support/recordbytes.h"
#include "support/scriptedport.h"
#include "support/testsupport.h"
#include "support/textentry.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

// Texts the window has to show word for word. The first is the outcome of an accepted call; the
// other three appear in the status line while the send button, the name list or the message box
// has the focus.
const QString Accepted = QStringLiteral("Funkruf wurde angenommen");
const QString SendTag = QStringLiteral("Klicken Sie hier zum Rufsenden");
const QString NameTag = QStringLiteral("Hier wählen Sie gespeicherte Empfänger aus");
const QString MessageTag = QStringLiteral("Hier geben Sie die Sendenachricht ein");

// Stands in for the help viewer and writes down the calls in order, so that a test can compare a
// whole sequence at once. Only the three calls that take a window add to owners, so its indexes do
// not run in step with those of calls.
class RecordingHelp final : public HelpEngine {
  public:
    void SetHelpFile(const QString& path) override { calls << "file:" + path; }
    void ShowTopic(int context, QWidget* owner) override {
        calls << QStringLiteral("topic:%1").arg(context);
        owners << owner;
    }
    void ShowContents(QWidget* owner) override {
        calls << "contents";
        owners << owner;
    }
    void ShowSearch(QWidget* owner) override {
        calls << "search";
        owners << owner;
    }
    void Quit() override { calls << "quit"; }
    QStringList calls;
    QList<QWidget*> owners;
};

struct Fixture {
    TempProgramDir dir;
    std::unique_ptr<ProgramState> ownState;
    ProgramState& state;
    SimulatedTime time{state};
    ScriptedPort modem{time.clock};
    RecordingHelp help;
    int portsMade = 0;
    std::unique_ptr<Hauptform> main;

    explicit Fixture(const QList<QStringList>& book = {}, ProgramState* shared = nullptr)
        : ownState(shared != nullptr ? nullptr : std::make_unique<ProgramState>()),
          state(shared != nullptr ? *shared : *ownState) {
        state.Paths.ProgramDirectory = dir.Path();
        LoadSettings(state.Paths.IniPath(), state.Settings);
        state.Adapters.Help = &help;
        state.Adapters.NewSerialPort = [this]() -> std::unique_ptr<SerialPort> {
            ++portsMade;
            return std::make_unique<ForwardingPort>(modem);
        };
        // "free" leaves a free slot between the recipients.
        QList<int> freed;
        for (const QStringList& r : book) {
            if (r.at(0) == "free") {
                freed << AddRecipient(state.Paths.BookPath(), "x", "", "");
            } else {
                AddRecipient(state.Paths.BookPath(), r.at(0), r.at(1), r.at(2));
            }
        }
        for (int slot : freed) {
            DeleteRecipient(state.Paths.BookPath(), slot);
        }
        main = std::make_unique<Hauptform>(state);
    }
    ~Fixture() {
        main.reset();
        state.Adapters.Help = nullptr;
        state.Adapters.NewSerialPort = nullptr;
    }
    bool Load() {
        main->Load();
        return QTest::qWaitForWindowActive(main.get());
    }
    template <class T>
    T* Find(const QString& name) const {
        return main->findChild<T*>(name);
    }
    QComboBox* Names() const { return Find<QComboBox>("cboName"); }
    QLineEdit* Number() const { return Find<QLineEdit>("txtEmpfängernummer"); }
    QLineEdit* Message() const { return Find<QLineEdit>("txtNachricht"); }
    QLineEdit* Status() const { return Find<QLineEdit>("txtStatus"); }
    QPushButton* SendButton() const { return Find<QPushButton>("cmdSenden"); }
    QStringList Dials() const { return modem.Dials(); }
    // Runs the calls a send started, in simulated time, until their window has gone.
    bool RunCalls() {
        return time.RunUntil([this] { return main->findChildren<FrmSenden*>().isEmpty(); });
    }
    // Picks entry `index` of cboName with the keyboard, as a user does.
    void Pick(int index) {
        Names()->setFocus();
        QTest::keyClick(Names(), Qt::Key_Home);
        for (int i = 0; i < index; ++i) {
            QTest::keyClick(Names(), Qt::Key_Down);
        }
    }
};

// Gives `w` the focus and lets the reactions to it (the deferred select-all) run, as they do
// before a user's first keystroke.
void Focus(QWidget* w) {
    // If the select-all ran only after the first typed character, the second would replace it;
    // typing "77" would then leave a single 7.
    w->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
}

// For triggering a command without opening its menu. An unknown name gives null.
QAction* Item(QWidget* main, const QString& name) {
    return main->findChild<QAction*>(name);
}

// Types `message` into the message box and sends it with Enter; runs the calls.
bool SendTyped(Fixture& f, const QString& message) {
    Focus(f.Message());
    QTest::keyClicks(f.Message(), message);
    QTest::keyClick(f.Message(), Qt::Key_Return);
    return f.RunCalls();
}

}  // namespace

class TestStart : public QObject {
    Q_OBJECT
    ProgramState helpState_;

  private slots:
    // The clipboard belongs to the application and not to a fixture. Text left by one test or data
    // row would change what the next one can paste, and the popup test counts on an empty
    // clipboard in its second row.
    void cleanup() { QApplication::clipboard()->clear(); }

    void loadShowsTheWindowReady() {
        Fixture f({{"Meier", "1111111", "1"}});
        QVERIFY(f.Load());
        QVERIFY(f.main->isVisible());
        QCOMPARE(f.main->windowTitle(), QStringLiteral("Rufblitz 1.20"));
        QVERIFY(!f.main->OutcomePending());
        QCOMPARE(QApplication::focusWidget(), f.Names());
        QCOMPARE(f.Status()->text(), NameTag);
        QCOMPARE(f.Names()->currentIndex(), -1);
        QCOMPARE(f.main->RecipientName(), QString());
        QVERIFY(f.state.Shared.Main == f.main.get());
        // No close, minimise or maximise button; the program is left through "&Ende".
        const Qt::WindowFlags flags = f.main->windowFlags();
        QVERIFY(!(flags & Qt::WindowCloseButtonHint));
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QCOMPARE(f.main->minimumSize(), f.main->maximumSize());
        QCOMPARE(f.main->centralWidget()->size(),
                 QSize(TwipsToPixelsX(3690), TwipsToPixelsY(2640)));
        QCOMPARE(f.help.calls, QStringList{"file:" + HelpFilePath(f.dir.Path())});
    }

    // What a user meets in the menus: captions, shortcuts and help topics, in their order.
    void menusCarryNamesCaptionsAndShortcuts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<int>("help");
        QTest::newRow("Ende") << "beenden"
                              << "&Ende"
                              << "" << int(HelpOverview);
        QTest::newRow("Ausschneiden") << "mnuBearbeitenAusschneiden"
                                      << "&Ausschneiden"
                                      << "Ctrl+X" << int(HelpEditMenu);
        QTest::newRow("Kopieren") << "mnuBearbeitenKopieren"
                                  << "&Kopieren"
                                  << "Ctrl+C" << int(HelpEditMenu);
        QTest::newRow("Einfügen") << "mnuBearbeitenEinfügen"
                                  << "&Einfügen"
                                  << "Ctrl+V" << int(HelpEditMenu);
        QTest::newRow("Logdatei") << "mnuBearbeitenLogdatei"
                                  << "&Logdatei"
                                  << "F9" << int(HelpLog);
        QTest::newRow("Optionen") << "mnuOptionen"
                                  << "&Optionen"
                                  << "" << int(HelpOverview);
        QTest::newRow("Grundeinstellungen") << "mnuOptionenModem"
                                            << "&Grundeinstellungen..."
                                            << "" << int(HelpSettings);
        QTest::newRow("Empfänger") << "mnuOptionenEmpfänger"
                                   << "&Empfänger..."
                                   << "" << int(HelpRecipients);
        QTest::newRow("Gruppen") << "mnuOptionenGruppen"
                                 << "G&ruppen..."
                                 << "" << int(HelpGroups);
        QTest::newRow("Icon") << "mnuOptionenIcon"
                              << "&Icon ablegen..."
                              << "F8" << int(HelpIcon);
        QTest::newRow("Umbuchen") << "mnuOptionenUmbuchen"
                                  << "Empfänger &umbuchen..."
                                  << "F11" << int(HelpReRegistration);
        QTest::newRow("Suchen") << "mnuHilfeSuchen"
                                << "&Suchen"
                                << "" << int(HelpNone);
        QTest::newRow("Inhalt") << "mnuHilfeInhalt"
                                << "&Inhalt"
                                << "" << int(HelpNone);
        QTest::newRow("Über") << "mnuHilfeÜber"
                              << "&Über"
                              << "" << int(HelpAbout);
    }
    void menusCarryNamesCaptionsAndShortcuts() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, shortcut);
        QFETCH(int, help);
        Fixture f;
        QAction* action = Item(f.main.get(), name);
        QVERIFY2(action != nullptr, qPrintable(name));
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->shortcut().toString(), shortcut);
        QCOMPARE(int(HelpContext(action)), help);
    }

    void menuBarOrderWithHelpAtTheRightEnd() {
        Fixture f;
        QVERIFY(f.Load());
        QMenuBar* bar = f.main->menuBar();
        QStringList captions;
        for (QAction* a : bar->actions()) {
            captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
        }
        // "?" follows a separator in the same bar, which puts it at the right end.
        QCOMPARE(captions, (QStringList{"&Ende", "&Bearbeiten", "&Optionen", "-", "&?"}));
        auto* help = f.main->findChild<QMenu*>("mnuHilfe");
        QVERIFY(help != nullptr);
        QCOMPARE(bar->actions().last(), help->menuAction());
        QCOMPARE(help->title(), QStringLiteral("&?"));
        const QRect helpPlace = bar->actionGeometry(help->menuAction());
        const QRect optionsPlace =
            bar->actionGeometry(f.main->findChild<QMenu*>("mnuOptionen")->menuAction());
        QVERIFY(helpPlace.left() > optionsPlace.right() + helpPlace.width());
        QVERIFY2(bar->width() - helpPlace.right() < helpPlace.width(),
                 qPrintable(QStringLiteral("bar %1 wide, ? ends at %2")
                                .arg(bar->width())
                                .arg(helpPlace.right())));
        const auto items = [](QMenu* menu) {
            QStringList shown;
            for (QAction* a : menu->actions()) {
                shown << (a->isSeparator() ? QStringLiteral("-") : a->text());
            }
            return shown;
        };
        QCOMPARE(items(help), (QStringList{"&Suchen", "&Inhalt", "-", "&Über"}));
        QCOMPARE(items(f.main->findChild<QMenu*>("mnuOptionen")),
                 (QStringList{"&Grundeinstellungen...", "&Empfänger...", "G&ruppen...", "-",
                              "&Icon ablegen...", "-", "Empfänger &umbuchen..."}));
    }

    void accessKeysOfTheLabels() {
        Fixture f;
        QVERIFY(f.Load());
        // The keys go to the window and not to the target, so it is the access key that moves the
        // focus. It starts on the name list; pressing N first and A second makes both presses move
        // it.
        QTest::keyClick(f.main.get(), Qt::Key_N, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), f.Message());
        QTest::keyClick(f.main.get(), Qt::Key_A, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), f.Names());
    }

    void menuCommandsOpenTheirWindows_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        QTest::newRow("Grundeinstellungen") << "mnuOptionenModem"
                                            << "frmOption";
        QTest::newRow("Empfänger") << "mnuOptionenEmpfänger"
                                   << "frmEmpfänger";
        QTest::newRow("Icon") << "mnuOptionenIcon"
                              << "frmGruppe";
        QTest::newRow("Umbuchen") << "mnuOptionenUmbuchen"
                                  << "frmUmbuchen";
        QTest::newRow("Über") << "mnuHilfeÜber"
                              << "frmInfo";
    }
    void menuCommandsOpenTheirWindows() {
        QFETCH(QString, item);
        QFETCH(QString, window);
        Fixture f({{"Meier", "1234567", "112"}});
        QVERIFY(f.Load());
        f.Pick(0);
        QString opened;
        Later([&] {
            WaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000);
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                opened = dialog->objectName();
                // Changed behind the dialog's back: the list must be read again afterwards.
                AddRecipient(f.state.Paths.BookPath(), "Abel", "7777777", "7");
                dialog->reject();
            }
        });
        Item(f.main.get(), item)->trigger();
        // A dialog that starts a call or a modem test is shown, not run in a loop of its own.
        QVERIFY(WaitFor([&] { return !opened.isEmpty(); }));
        QCOMPARE(opened, window);
        const int expected = window == "frmEmpfänger" ? 2 : 1;
        QCOMPARE(f.Names()->count(), expected);
    }

    void logViewerOnlyOnce() {
        Fixture f;
        QVERIFY(f.Load());
        QTest::keyClick(f.Names(), Qt::Key_F9);
        QVERIFY(WaitFor([&] { return f.main->findChildren<QDialog*>("frmLogDat").size() == 1; }));
        QDialog* viewer = f.main->findChild<QDialog*>("frmLogDat");
        QVERIFY(viewer->isVisible());
        QVERIFY(QApplication::activeModalWidget() == nullptr);  // the main window stays usable
        // The command is given a second time while the viewer is open. The count must stay at 1,
        // so no second viewer may be created.
        Item(f.main.get(), "mnuBearbeitenLogdatei")->trigger();
        QCOMPARE(f.main->findChildren<QDialog*>("frmLogDat").size(), 1);
        viewer->close();
        // Waits for the viewer to disappear from the window's children, not just from the screen.
        // Only then does a count of 1 after the next command prove that a new viewer was made.
        QVERIFY(WaitFor([&] { return f.main->findChildren<QDialog*>("frmLogDat").isEmpty(); }));
        Item(f.main.get(), "mnuBearbeitenLogdatei")->trigger();
        QCOMPARE(f.main->findChildren<QDialog*>("frmLogDat").size(), 1);
    }

    void listIsSortedByNameWithSlots() {
        Fixture f({{"Schmidt", "3333333", "3"},
                   {"free"},
                   {"müller", "2222222", "2"},
                   {"Anna", "4444444", "4"},
                   {"Meier", "1111111", "1"}});
        QVERIFY(f.Load());
        // Case-insensitive, umlauts beside their base letters; the slot behind the free one
        // is listed.
        QCOMPARE(ItemTexts(f.Names()), (QStringList{"Anna", "Meier", "müller", "Schmidt"}));
        // The item data carries the book slot, which differs from the list position. Slots follow
        // the order of writing: Schmidt 1, the free one 2, müller 3. Position 2 therefore holds
        // slot 3 and position 3 holds slot 1; using the position as a slot would reach the wrong
        // recipient.
        QCOMPARE(f.Names()->itemData(2).toInt(), 3);
        QCOMPARE(f.Names()->itemData(3).toInt(), 1);
    }

    void choosingFillsNumberAndMessage() {
        Fixture f({{"Meier", "12345  ", " 112  "}, {"Anna", "7654321", "0(12)-34 U     "}});
        QVERIFY(f.Load());
        // Typed text is no obstacle to a choice: picking a recipient replaces it by that
        // recipient's stored message.
        f.Message()->setText("999");
        f.Pick(1);
        QCOMPARE(f.main->RecipientName(), QStringLiteral("Meier"));
        QCOMPARE(f.Number()->text(), QStringLiteral("12345  "));  // all 7 characters
        // The message loses its blanks at both ends, " 112  " becoming "112", while the number
        // above keeps its own. Blanks inside a message stay, as in "0(12)-34 U" below.
        QCOMPARE(f.Message()->text(), QStringLiteral("112"));
        f.Pick(0);
        QCOMPARE(f.Number()->text(), QStringLiteral("7654321"));
        QCOMPARE(f.Message()->text(), QStringLiteral("0(12)-34 U"));
    }

    void recipientBookRefillKeepsMessage() {
        Fixture f({{"Meier", "1111111", "1"}});
        QVERIFY(f.Load());
        f.Pick(0);
        f.Message()->setText("42");
        AddRecipient(f.state.Paths.BookPath(), "Abel", "5555555", "5");
        f.main->FillRecipientList();
        QCOMPARE(ItemTexts(f.Names()), (QStringList{"Abel", "Meier"}));
        QCOMPARE(f.Names()->currentIndex(), -1);
        QCOMPARE(f.Number()->text(), QString());
        QCOMPARE(f.Message()->text(), QStringLiteral("42"));
    }

    void sendWithoutNumberRefuses() {
        Fixture f({{"Meier", "1111111", "1"}});
        QVERIFY(f.Load());
        // A message box blocks the code that opens it, so the answer is queued before the click.
        // Queued answers are used in order, and texts and icons are kept for the checks
        // afterwards.
        MessageBoxAnswerer boxes;
        boxes.Answer(QMessageBox::Ok);
        QTest::mouseClick(f.SendButton(), Qt::LeftButton);
        QCOMPARE(boxes.Texts(),
                 QStringList{"Wählen Sie vorher einen gespeicherten Empfänger aus!"});
        QCOMPARE(boxes.Icons(), QList<QMessageBox::Icon>{QMessageBox::Critical});
        // The refusal comes before the modem is touched: no port is even asked for.
        QCOMPARE(f.portsMade, 0);
    }

    void enterSendsFromNameListAndMessageBox_data() {
        QTest::addColumn<QString>("from");
        QTest::newRow("cboName") << "cboName";
        QTest::newRow("txtNachricht") << "txtNachricht";
        QTest::newRow("txtEmpfängernummer") << "txtEmpfängernummer";
    }
    void enterSendsFromNameListAndMessageBox() {
        QFETCH(QString, from);
        Fixture f({{"Meier", "1234567", "112  "}});
        QVERIFY(f.Load());
        f.Pick(0);
        QWidget* element = f.Find<QWidget>(from);
        element->setFocus(Qt::TabFocusReason);
        QTest::keyClick(element, Qt::Key_Return);
        QVERIFY(f.RunCalls());
        QCOMPARE(f.portsMade, 1);
        QCOMPARE(f.Dials(), QStringList{"ATDT016811234567;"});
        QVERIFY(f.modem.Writes().contains("ATDT112#;\r"));
        QCOMPARE(f.state.Shared.OutcomeText(), Accepted);
        // The focus is back where Enter was pressed; the marker waits for the send button.
        QVERIFY(WaitFor([&] { return QApplication::focusWidget() == element; }, 2000));
        QVERIFY(f.main->OutcomePending());
    }

    // A group in the list after the people: its members are paged one after the other with the
    // typed message, and one box tells how each call ended.
    void sendToAGroup() {
        Fixture f({{"Meier", "1111111", "11"}, {"Müller", "2222222", "22"}});
        f.dir.Write("Rufblitz.INI", "[Gruppen]\r\nTeam=Meier;Huber;M\xFCller\r\n");
        QVERIFY(f.Load());
        QCOMPARE(f.Names()->count(), 3);
        QCOMPARE(f.Names()->itemText(2), QStringLiteral("Team (Gruppe)"));
        f.Pick(2);
        QCOMPARE(f.Number()->text(), QString());
        QCOMPARE(f.main->RecipientName(), QStringLiteral("Team"));  // a launcher names the group
        MessageBoxAnswerer boxes;
        boxes.Answer(QMessageBox::Ok);
        QVERIFY(SendTyped(f, "77"));
        QCOMPARE(f.Dials(), (QStringList{"ATDT016811111111;", "ATDT016812222222;"}));
        QCOMPARE(f.modem.Writes().count("ATDT77#;\r"), 2);
        const QString summary = "Gruppe Team: 2 von 3 Rufen angenommen";
        QCOMPARE(
            boxes.Texts(),
            QStringList{summary + "\n\nMeier: " + Accepted +
                        "\nHuber: nicht im Empfängerbuch, nicht gesendet\nMüller: " + Accepted});
        QCOMPARE(boxes.Icons(), QList<QMessageBox::Icon>{QMessageBox::Critical});
        QCOMPARE(ReadLog(f.state.Paths.LogPath()).size(), 2);
        QCOMPARE(f.Status()->text(), "2 von 3 Rufen angenommen");
        QVERIFY(f.Status()->fontMetrics().horizontalAdvance(f.Status()->text()) + 4 <=
                f.Status()->width());
    }

    // A member the book holds without a number (as the Windows program stores a number never
    // typed: seven blanks) is not paged: dialling would reach the network's number alone. Its
    // line says why; the others are paged.
    void groupMemberWithoutANumber() {
        Fixture f;
        f.dir.Write("EMPFANG.RBX", RecipientSlotBytes("Meier", "1111111", "11", "1") +
                                       RecipientSlotBytes("Leer", "       ", "33", "2") +
                                       RecipientSlotBytes("M\xFCller", "2222222", "22", "3"));
        f.dir.Write("Rufblitz.INI", "[Gruppen]\r\nTeam=Meier;Leer;M\xFCller\r\n");
        QVERIFY(f.Load());
        QCOMPARE(f.Names()->itemText(3), QStringLiteral("Team (Gruppe)"));
        f.Pick(3);
        MessageBoxAnswerer boxes;
        boxes.Answer(QMessageBox::Ok);
        QVERIFY(SendTyped(f, "77"));
        QCOMPARE(f.Dials(), (QStringList{"ATDT016811111111;", "ATDT016812222222;"}));
        QCOMPARE(boxes.Texts(),
                 QStringList{
                     "Gruppe Team: 2 von 3 Rufen angenommen\n\nMeier: " + Accepted +
                     "\nLeer: keine Rufnummer gespeichert, nicht gesendet\nMüller: " + Accepted});
        QCOMPARE(boxes.Icons(), QList<QMessageBox::Icon>{QMessageBox::Critical});
        QCOMPARE(ReadLog(f.state.Paths.LogPath()).size(), 2);
    }

    // The box and the status line after a group, from the members' outcomes.
    void groupReport_data() {
        QTest::addColumn<QList<PlannedOutcome>>("outcomes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<bool>("allAccepted");
        using Kind = PlannedOutcome::Kind;
        const PlannedOutcome meier{"Meier", Kind::Called, CallOutcome::Accepted, 1};
        const PlannedOutcome busy{"Müller", Kind::Called, CallOutcome::Busy, 3};
        const PlannedOutcome gone{"Huber", Kind::NotInBook};
        const PlannedOutcome refused{"Anna", Kind::Refused};
        const PlannedOutcome later{"Bert", Kind::NotCalled};
        QTest::newRow("all accepted")
            << QList<PlannedOutcome>{meier, meier}
            << "Gruppe Team: 2 von 2 Rufen angenommen\n\nMeier: " + Accepted +
                   "\nMeier: " + Accepted
            << "2 von 2 Rufen angenommen" << true;
        QTest::newRow("each kind")
            << QList<PlannedOutcome>{meier, busy, gone, refused, later}
            << "Gruppe Team: 1 von 5 Rufen angenommen\n\nMeier: " + Accepted +
                   "\nMüller: Gegenstelle war besetzt!"
                   "\nHuber: nicht im Empfängerbuch, nicht gesendet"
                   "\nAnna: nicht gesendet"
                   "\nBert: nicht gesendet (abgebrochen)"
            << "1 von 5 Rufen angenommen" << false;
        QTest::newRow("none accepted") << QList<PlannedOutcome>{busy}
                                       << "Gruppe Team: 0 von 1 Rufen angenommen\n\nMüller: "
                                          "Gegenstelle war besetzt!"
                                       << "0 von 1 Rufen angenommen" << false;
    }
    void groupReport() {
        QFETCH(QList<PlannedOutcome>, outcomes);
        QFETCH(QString, text);
        QFETCH(QString, summary);
        QFETCH(bool, allAccepted);
        const GroupReport report = ReportGroupCalls("Team", outcomes);
        QCOMPARE(report.Text, text);
        QCOMPARE(report.Summary, summary);
        QCOMPARE(report.AllAccepted, allAccepted);
    }

    // What the status line shows as the focus moves, with and without an outcome waiting.
    void statusLineRule_data() {
        QTest::addColumn<int>("element");
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<QString>("shown");      // "-" keeps what the line shows
        QTest::addColumn<bool>("pendingAfter");  // once the focus moved on for the same reason
        using E = StatusLineRule::Element;
        const int list = int(E::RecipientList);
        const int send = int(E::SendButton);
        QTest::newRow("tab to the list")
            << list << int(Qt::TabFocusReason) << false << "tag" << false;
        QTest::newRow("tab to the list, outcome waiting")
            << list << int(Qt::TabFocusReason) << true << "tag" << true;
        QTest::newRow("tab to the button")
            << send << int(Qt::TabFocusReason) << false << "tag" << false;
        QTest::newRow("tab to the button, outcome waiting")
            << send << int(Qt::TabFocusReason) << true << "outcome" << false;
        QTest::newRow("a menu closed") << send << int(Qt::PopupFocusReason) << true << "-" << true;
        QTest::newRow("back from a dialog to the list")
            << list << int(Qt::ActiveWindowFocusReason) << true << "-" << true;
        QTest::newRow("back from a window to the button, outcome waiting")
            << send << int(Qt::ActiveWindowFocusReason) << true << "outcome" << true;
        QTest::newRow("back from a window to the button")
            << send << int(Qt::ActiveWindowFocusReason) << false << "-" << false;
    }
    void statusLineRule() {
        QFETCH(int, element);
        QFETCH(int, reason);
        QFETCH(bool, pending);
        QFETCH(QString, shown);
        QFETCH(bool, pendingAfter);
        StatusLineRule rule;
        if (pending) {
            rule.CallEnded();
        }
        const auto e = StatusLineRule::Element(element);
        const auto r = Qt::FocusReason(reason);
        QCOMPARE(rule.FocusIn(e, r, "tag", "outcome").value_or("-"), shown);
        QCOMPARE(rule.OutcomePending(), pending);
        rule.FocusOut(e, r);
        QCOMPARE(rule.OutcomePending(), pendingAfter);
    }

    void statusLineAndMarkerAroundACall() {
        Fixture f({{"Meier", "1234567", "112"}});
        QVERIFY(f.Load());
        QCOMPARE(f.Status()->text(), NameTag);
        f.Pick(0);
        QTest::keyClick(f.Names(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.Message());
        QCOMPARE(f.Status()->text(), MessageTag);
        QVERIFY(WaitFor([&] { return f.Message()->selectedText() == "112"; }, 1000));
        QTest::keyClick(f.Message(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.SendButton());
        QCOMPARE(f.Status()->text(), SendTag);

        // A call from the send button: afterwards its outcome is shown.
        QTest::keyClick(f.SendButton(), Qt::Key_Space);
        QVERIFY(f.RunCalls());
        QCOMPARE(f.portsMade, 1);
        QVERIFY(WaitFor([&] { return QApplication::focusWidget() == f.SendButton(); }, 2000));
        QCOMPARE(f.Status()->text(), Accepted);
        QVERIFY(f.main->OutcomePending());

        // Elements without a status text leave the line alone; leaving the button resets the
        // marker, so coming back shows the button's own text.
        QTest::keyClick(f.SendButton(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.Status());
        QCOMPARE(f.Status()->text(), Accepted);
        QVERIFY(!f.main->OutcomePending());
        QTest::keyClick(f.Status(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.Number());
        QCOMPARE(f.Status()->text(), Accepted);
        QTest::keyClick(f.Number(), Qt::Key_Backtab);
        QTest::keyClick(f.Status(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), f.SendButton());
        QCOMPARE(f.Status()->text(), SendTag);

        // A call started with Enter in the message box: its tag stays, the marker keeps the
        // outcome for the send button.
        f.modem.OnCommand("ATDT0", {{10, "BUSY\r\n"}});
        f.Message()->setFocus(Qt::MouseFocusReason);
        QCOMPARE(f.Status()->text(), MessageTag);
        QTest::keyClick(f.Message(), Qt::Key_Enter);
        QVERIFY(f.RunCalls());
        QCOMPARE(f.portsMade, 2);
        QCOMPARE(f.state.Shared.OutcomeText(), QStringLiteral("Gegenstelle war besetzt!"));
        QVERIFY(WaitFor([&] { return QApplication::focusWidget() == f.Message(); }, 2000));
        QCOMPARE(f.Status()->text(), MessageTag);
        QVERIFY(f.main->OutcomePending());
        QTest::keyClick(f.Message(), Qt::Key_Tab);
        QCOMPARE(f.Status()->text(), QStringLiteral("Gegenstelle war besetzt!"));
    }

    // What a call leaves in the status line is announced to a screen reader, as a notification
    // that shows in the window's status bar; what an element shows there for itself when it gets
    // the focus is not (it is the element's description).
    void statusBarAnnouncesOutcomes() {
        Fixture f({{"Meier", "1234567", "112"}});
        QVERIFY(f.Load());
        AccessibilityEvents events;
        // The main window's: the transmission window tells its steps in its own status bar.
        const QString main = f.main->objectName();
        const auto announced = [&events, &main] { return events.TakeAnnouncements(main); };
        // The recipient chosen with the keys is told too.
        f.Pick(0);
        QVERIFY(events.WaitForAnnouncement(5000, main));
        QCOMPARE(announced(), QStringList{"Meier"});
        QTest::keyClick(f.Names(), Qt::Key_Tab);
        QTest::keyClick(f.Message(), Qt::Key_Tab);
        QCOMPARE(f.Status()->text(), SendTag);
        QCOMPARE(
            QAccessible::queryAccessibleInterface(f.SendButton())->text(QAccessible::Description),
            SendTag);

        // Twice the same outcome, told twice.
        for (int call = 1; call <= 2; ++call) {
            QTest::keyClick(f.SendButton(), Qt::Key_Space);
            QVERIFY(f.RunCalls());
            QCOMPARE(f.portsMade, call);
            QVERIFY(WaitFor([&] { return QApplication::focusWidget() == f.SendButton(); }, 2000));
            QVERIFY(events.WaitForAnnouncement(5000, main));
            QCOMPARE(f.Status()->text(), Accepted);
            QCOMPARE(announced(), QStringList{Accepted});
        }
        // The notification speaks in the window's status bar, around the status line.
        QAccessibleInterface* notification =
            QAccessible::queryAccessibleInterface(f.main->findChild<QLabel*>("lblAnsage"));
        QVERIFY(notification != nullptr);
        QCOMPARE(notification->parent()->role(), QAccessible::StatusBar);
        QCOMPARE(notification->parent()->object(), f.Status()->parentWidget());

        // A call from the message box: its own text stays in the line, so the main window tells
        // nothing; the outcome comes when the send button gets the focus, and is told then.
        f.modem.OnCommand("ATDT0", {{10, "BUSY\r\n"}});
        f.Message()->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(f.Message(), Qt::Key_Enter);
        QVERIFY(f.RunCalls());
        QCOMPARE(f.portsMade, 3);
        QVERIFY(WaitFor([&] { return QApplication::focusWidget() == f.Message(); }, 2000));
        QTest::qWait(50);
        QCOMPARE(f.Status()->text(), MessageTag);
        QCOMPARE(announced(), QStringList{});
        QTest::keyClick(f.Message(), Qt::Key_Tab);
        QCOMPARE(f.Status()->text(), QStringLiteral("Gegenstelle war besetzt!"));
        QCOMPARE(announced(), QStringList{"Gegenstelle war besetzt!"});
        // Moving on and back shows the elements' own texts, told to nobody.
        QTest::keyClick(f.SendButton(), Qt::Key_Backtab);
        QTest::keyClick(f.Message(), Qt::Key_Tab);
        QCOMPARE(f.Status()->text(), SendTag);
        QCOMPARE(announced(), QStringList{});

        // What another window leaves there (the re-registration its outcome) is told.
        f.main->SetStatusText(QStringLiteral("Umbuchung wurde angenommen"));
        QCOMPARE(announced(), QStringList{"Umbuchung wurde angenommen"});
    }

    // A group's summary stays in the line only until the next call: after a single call the
    // line shows what the element that has the focus again shows for a call.
    void statusLineAfterACallThatFollowsAGroup_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("shown");
        QTest::newRow("message box") << "txtNachricht" << MessageTag;
        QTest::newRow("name list") << "cboName" << NameTag;
        QTest::newRow("number box, which has no text of its own")
            << "txtEmpfängernummer" << Accepted;
    }
    void statusLineAfterACallThatFollowsAGroup() {
        QFETCH(QString, from);
        QFETCH(QString, shown);
        Fixture f({{"Meier", "1111111", "11"}, {"Müller", "2222222", "22"}});
        f.dir.Write("Rufblitz.INI", "[Gruppen]\r\nTeam=Meier;M\xFCller\r\n");
        QVERIFY(f.Load());
        f.Pick(2);
        QWidget* element = f.Find<QWidget>(from);
        element->setFocus(Qt::TabFocusReason);
        MessageBoxAnswerer boxes;
        boxes.Answer(QMessageBox::Ok);
        QTest::keyClick(element, Qt::Key_Return);
        QVERIFY(f.RunCalls());
        QCOMPARE(f.Dials().size(), 2);
        QVERIFY(WaitFor([&] { return QApplication::focusWidget() == element; }, 2000));
        QCOMPARE(f.Status()->text(), QStringLiteral("2 von 2 Rufen angenommen"));

        // Another recipient without moving the focus: the wheel over the list, or the arrow key
        // in it.
        if (element == f.Names()) {
            QTest::keyClick(f.Names(), Qt::Key_Up);
        } else {
            const QPoint centre = f.Names()->rect().center();
            QWheelEvent wheel(centre, f.Names()->mapToGlobal(centre), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(f.Names(), &wheel);
        }
        QCOMPARE(f.Names()->currentText(), QStringLiteral("Müller"));
        QCOMPARE(f.Number()->text(), QStringLiteral("2222222"));
        QCOMPARE(QApplication::focusWidget(), element);
        QCOMPARE(f.Status()->text(), QStringLiteral("2 von 2 Rufen angenommen"));

        QTest::keyClick(element, Qt::Key_Return);
        QVERIFY(f.RunCalls());
        QCOMPARE(f.Dials().size(), 3);
        QCOMPARE(f.Dials().last(), QStringLiteral("ATDT016812222222;"));
        QVERIFY(WaitFor([&] { return QApplication::focusWidget() == element; }, 2000));
        QCoreApplication::processEvents();
        QCOMPARE(f.Status()->text(), shown);
        QCOMPARE(boxes.Texts().size(), 1);
    }

    void statusTextFromADialogStays() {
        // The re-registration dialog writes its outcome into the status line as it closes; the
        // focus coming back to the window must not overwrite it.
        Fixture f({{"Meier", "1234567", "112"}});
        QVERIFY(f.Load());
        // A plain second window plays the part of the dialog: it takes the activation away, so
        // that the main window gets its focus back when it is activated again.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        f.main->SetStatusText("Umbuchung erledigt");
        f.main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.main.get()));
        // The focus is on the name list, which has a status text of its own. That the line still
        // shows the other text proves that regaining the focus through activation writes nothing.
        QCOMPARE(QApplication::focusWidget(), f.Names());
        QCOMPARE(f.Status()->text(), QStringLiteral("Umbuchung erledigt"));
    }

    void keyFilterOfTheMessageBox() {
        Fixture f;
        QVERIFY(f.Load());
        QLineEdit* box = f.Message();
        Focus(box);
        MessageBoxAnswerer boxes;

        // Digits, the capital U, the blank, both brackets and the hyphen are taken without a
        // message. A lower-case u is among the refused ones below.
        QTest::keyClicks(box, "12U ()-");
        QCOMPARE(box->text(), QStringLiteral("12U ()-"));
        QCOMPARE(boxes.Texts(), QStringList());

        for (const char* refused : {"u", "a", "#", "*", ","}) {
            // Queued once per character, as each refused key opens a box of its own. Five keys
            // give the five equal messages checked after the loop.
            boxes.Answer(QMessageBox::Ok);
            QTest::keyClicks(box, refused);
        }
        QCOMPARE(box->text(), QStringLiteral("12U ()-"));
        QCOMPARE(boxes.Texts(), QStringList(5, AllowedCharactersMessage));
        QCOMPARE(boxes.Icons().first(), QMessageBox::Critical);

        // Ctrl+A is a control character like any other.
        boxes.Answer(QMessageBox::Ok);
        // The key combination is refused with a message and does not select the text; a selection
        // here would be overwritten by the digits typed next.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(boxes.Texts().size(), 6);
        QCOMPARE(box->text(), QStringLiteral("12U ()-"));

        // No sixteenth character, and no message for it.
        QTest::keyClicks(box, "345678901");
        // 7 characters were there and 9 more are typed, which makes 16. The final 1 is dropped and
        // 15 remain; the further 9 after this is dropped in the same silence, so the number of
        // messages stays at 6.
        QCOMPARE(box->text().size(), MaxMessageLength);
        QTest::keyClick(box, '9');
        QCOMPARE(box->text(), QStringLiteral("12U ()-34567890"));
        QCOMPARE(boxes.Texts().size(), 6);

        // Backspace works, also on an empty box; Tab moves on without a message.
        box->clear();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, "12");
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->text(), QStringLiteral("1"));
        QTest::keyClick(box, Qt::Key_Tab);
        QCOMPARE(f.main->focusWidget(), f.SendButton());
        QCOMPARE(boxes.Texts().size(), 6);
        // No queued answer is left over, so no expected message failed to appear.
        QCOMPARE(boxes.Pending(), 0);
    }

    void numberBoxTakesAnySevenCharacters() {
        Fixture f;
        QVERIFY(f.Load());
        f.Number()->setFocus();
        MessageBoxAnswerer boxes;
        // Nine characters are typed and the first seven stay, letter and # included. This box
        // limits the length only and shows no message.
        QTest::keyClicks(f.Number(), "12a#45678");
        QCOMPARE(f.Number()->text(), QStringLiteral("12a#456"));
        QCOMPARE(boxes.Texts(), QStringList());
    }

    void pastedTextIsNotFiltered() {
        Fixture f({{"Meier", "1234567", ""}});
        QVERIFY(f.Load());
        QApplication::clipboard()->setText("abc");
        f.Pick(0);
        Focus(f.Message());
        f.main->EditMenu().Paste()->setEnabled(true);  // as after a copy or opening the menu
        QTest::keyClick(f.Message(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(f.Message()->text(), QStringLiteral("abc"));
        QVERIFY(!f.main->EditMenu().Paste()->isEnabled());
        // ... and the send command passes it on.
        QTest::keyClick(f.Message(), Qt::Key_Return);
        QVERIFY(f.RunCalls());
        QVERIFY(f.modem.Writes().contains("ATDTabc#;\r"));
    }

    void editMenuOpeningRule() {
        Fixture f;
        QVERIFY(f.Load());
        QMenuBar* bar = f.main->menuBar();
        QMenu* menu = f.main->EditMenu().Menu();
        EditMenu& edit = f.main->EditMenu();
        QVERIFY(!edit.Paste()->isEnabled());  // at start

        // Opens the menu by a click on its title, because the entries are enabled or disabled at
        // the moment of opening. Asking the actions without opening it would show their earlier
        // state.
        auto open = [&] {
            QTest::mouseClick(bar, Qt::LeftButton, {},
                              bar->actionGeometry(menu->menuAction()).center());
            QVERIFY(QTest::qWaitForWindowExposed(menu));
        };
        auto closeMenu = [&] {
            menu->hide();
            QVERIFY(WaitFor([&] { return !menu->isVisible(); }));
        };

        // The focus is on the name list, which is no text box, so the three commands are off.
        QCOMPARE(QApplication::focusWidget(), f.Names());
        open();
        QVERIFY(!edit.Cut()->isEnabled());
        QVERIFY(!edit.Copy()->isEnabled());
        QVERIFY(!edit.Paste()->isEnabled());
        closeMenu();

        // In a text box they are all on, although the box is empty and nothing is selected: the
        // rule looks at the kind of widget and not at its contents.
        f.Message()->setFocus();
        open();
        QVERIFY(edit.Cut()->isEnabled());
        QVERIFY(edit.Copy()->isEnabled());
        QVERIFY(edit.Paste()->isEnabled());
        closeMenu();
    }

    void cutCopyPasteThroughShortcuts() {
        Fixture f;
        QVERIFY(f.Load());
        EditMenu& edit = f.main->EditMenu();
        QLineEdit* box = f.Message();
        Focus(box);
        QTest::keyClicks(box, "12345");
        // Hidden beforehand, so that its being visible below can only come from the copy.
        edit.Log()->setVisible(false);

        // Copy puts the selection on the clipboard, shows "&Logdatei" and enables "&Einfügen".
        box->setSelection(0, 2);
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("12"));
        QVERIFY(edit.Log()->isVisible());
        QVERIFY(edit.Paste()->isEnabled());

        // Cut takes the selection away.
        box->setSelection(3, 2);
        // The selection starts at position 3 and takes two characters, so "45" leaves "12345" and
        // "123" remains.
        QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("45"));
        QCOMPARE(box->text(), QStringLiteral("123"));

        // Paste inserts and switches itself off.
        box->setCursorPosition(0);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(box->text(), QStringLiteral("45123"));
        // Pasting is good for one use. It has to be enabled again by a copy, a cut or opening the
        // menu, which is why a second Ctrl+V directly after this would do nothing.
        QVERIFY(!edit.Paste()->isEnabled());

        // The number box takes the same shortcuts.
        f.Number()->setFocus();
        QTest::keyClicks(f.Number(), "7654321");
        f.Number()->setSelection(0, 3);
        QTest::keyClick(f.Number(), Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("765"));
        QCOMPARE(f.Number()->text(), QStringLiteral("4321"));
    }

    void cutAndCopyWithoutTextBox() {
        Fixture f;
        QVERIFY(f.Load());
        f.SendButton()->setFocus();
        QApplication::clipboard()->setText("old");
        MessageBoxAnswerer boxes;
        boxes.Answer(QMessageBox::Ok);
        boxes.Answer(QMessageBox::Ok);
        Item(f.main.get(), "mnuBearbeitenAusschneiden")->trigger();
        // One box after the other, as a user meets them.
        QVERIFY(WaitFor([&boxes] { return boxes.Pending() == 1; }));
        Item(f.main.get(), "mnuBearbeitenKopieren")->trigger();
        QCOMPARE(boxes.Texts(),
                 (QStringList{"Vor dem Ausschneiden müssen Sie einen Text auswählen!",
                              "Vor dem kopieren müssen Sie einen Text auswählen!"}));
        QCOMPARE(boxes.Icons(),
                 (QList<QMessageBox::Icon>{QMessageBox::Critical, QMessageBox::NoIcon}));
        QCOMPARE(QApplication::clipboard()->text(), QString());
    }

    void rightClickPopupOnMessageBox_data() {
        QTest::addColumn<bool>("clipboardHasText");
        QTest::newRow("with text") << true;
        QTest::newRow("empty clipboard") << false;
    }
    void rightClickPopupOnMessageBox() {
        QFETCH(bool, clipboardHasText);
        Fixture f;
        QVERIFY(f.Load());
        EditMenu& edit = f.main->EditMenu();
        // As the log viewer leaves them.
        edit.Cut()->setVisible(false);
        edit.Log()->setVisible(false);
        edit.Paste()->setVisible(!clipboardHasText);
        if (clipboardHasText) {
            QApplication::clipboard()->setText("12");
        }
        QCOMPARE(QApplication::focusWidget(), f.Names());

        QMenu* shown = nullptr;
        bool cut = false;
        bool log = false;
        bool paste = false;
        const auto whileOpen = [&] {
            WaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 3000);
            shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            cut = edit.Cut()->isVisible();
            log = edit.Log()->isVisible();
            paste = edit.Paste()->isVisible();
            if (shown != nullptr) {
                shown->close();
            }
        };
        QTest::mouseClick(f.Message(), Qt::RightButton);
        // The popup opens on this event loop: it is looked at while it is open.
        whileOpen();
        QCOMPARE(shown, edit.Menu());
        QCOMPARE(f.main->focusWidget(), f.Message());
        QVERIFY(cut);
        QVERIFY(log);
        QCOMPARE(paste, clipboardHasText);
    }

    void exitAsksFirst() {
        Fixture f;
        QVERIFY(f.Load());
        QSignalSpy closed(f.main.get(), &Hauptform::Closed);
        MessageBoxAnswerer boxes;
        boxes.Answer(QMessageBox::No);
        Item(f.main.get(), "beenden")->trigger();
        QCOMPARE(boxes.Texts(), QStringList{"Wollen Sie das Programm beenden?"});
        QCOMPARE(boxes.Icons(), QList<QMessageBox::Icon>{QMessageBox::Question});
        QVERIFY(f.main->isVisible());
        QCOMPARE(closed.count(), 0);

        QWidget stillOpen;
        stillOpen.show();
        boxes.Answer(QMessageBox::Yes);
        Item(f.main.get(), "beenden")->trigger();
        QVERIFY(boxes.WaitUntilAnswered());
        QVERIFY(!f.main->isVisible());
        QVERIFY(!stillOpen.isVisible());
        QCOMPARE(closed.count(), 1);
        QVERIFY(f.help.calls.contains("quit"));
    }

    void closeRequestFromTheWindowManagerAsks() {
        // Its close button, Alt+F4 or the task bar: the same question as "&Ende".
        Fixture f;
        QVERIFY(f.Load());
        QSignalSpy closed(f.main.get(), &Hauptform::Closed);
        MessageBoxAnswerer boxes;
        boxes.Answer(QMessageBox::No);
        // Closes the platform's window object, the way a request from outside arrives. The
        // question must therefore hang on the close event and not only on the menu command.
        f.main->windowHandle()->close();
        QCOMPARE(boxes.Texts(), QStringList{"Wollen Sie das Programm beenden?"});
        QVERIFY(f.main->isVisible());
        QCOMPARE(closed.count(), 0);

        boxes.Answer(QMessageBox::Yes);
        f.main->windowHandle()->close();
        // The texts add up over the test: 2 is the first question and this one.
        QCOMPARE(boxes.Texts().size(), 2);
        QVERIFY(!f.main->isVisible());
        QCOMPARE(closed.count(), 1);
        QVERIFY(f.help.calls.contains("quit"));
    }

    void composedTextObeysTheKeyFilter_data() {
        QTest::addColumn<bool>("dropped");   // else committed by an input method
        QTest::addColumn<bool>("selected");  // the box's text is selected, as after Tab
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("refused");
        QTest::newRow("dead keys") << false << false << "âé"
                                   << "12" << true;
        QTest::newRow("dead keys over the selection") << false << true << "ê"
                                                      << "12" << true;
        QTest::newRow("composed digit") << false << false << "3"
                                        << "123" << false;
        QTest::newRow("composed digit over the selection") << false << true << "3"
                                                           << "3" << false;
        QTest::newRow("composed lower-case u") << false << false << "u"
                                               << "12" << true;
        QTest::newRow("dropped letters") << true << false << "abc"
                                         << "12" << true;
        QTest::newRow("dropped message") << true << false << "(0)-U"
                                         << "12(0)-U" << false;
    }
    void composedTextObeysTheKeyFilter() {
        QFETCH(bool, dropped);
        QFETCH(bool, selected);
        QFETCH(QString, text);
        QFETCH(QString, after);
        QFETCH(bool, refused);
        Fixture f({{"Meier", "1234567", "12"}});
        QVERIFY(f.Load());
        f.Pick(0);
        Focus(f.Message());
        if (!selected) {
            QTest::keyClick(f.Message(), Qt::Key_End);
        }
        MessageBoxAnswerer boxes;
        if (refused) {
            boxes.Answer(QMessageBox::Ok);
        }
        if (dropped) {
            DropText(f.Message(), text);
        } else {
            CommitComposedText(f.Message(), text);
        }
        QVERIFY(WaitFor([&] { return boxes.Pending() == 0; }, 3000));
        QCOMPARE(f.Message()->text(), after);
        QCOMPARE(f.Message()->hasSelectedText(), selected && refused);
        QCOMPARE(boxes.Texts(), refused ? QStringList{AllowedCharactersMessage} : QStringList());
        if (refused) {
            QCOMPARE(boxes.Icons(), QList<QMessageBox::Icon>{QMessageBox::Critical});
        }
        // What reaches the modem is what the box holds.
        QTest::keyClick(f.SendButton(), Qt::Key_Return);
        QVERIFY(f.RunCalls());
        QVERIFY(f.modem.Writes().contains("ATDT" + after + "#;\r"));
    }

    void placeIconRefusesANameItsLauncherCannotReach() {
        // "/#..." is the direct form of the command line: a launcher for "#Notruf" would page
        // nobody. The recipient still pages from the window.
        Fixture f({{"#Notruf", "1234567", "112"}});
        QVERIFY(f.Load());
        f.Pick(0);
        MessageBoxAnswerer boxes;
        boxes.Answer(QMessageBox::Ok);
        QTest::keyClick(f.Names(), Qt::Key_F8);
        QCOMPARE(boxes.Texts(),
                 QStringList{"Für Empfänger, deren Name mit # beginnt, kann kein Icon abgelegt "
                             "werden!"});
        QCOMPARE(boxes.Icons(), QList<QMessageBox::Icon>{QMessageBox::Critical});
        QCOMPARE(boxes.Pending(), 0);
        QVERIFY(f.main->findChild<QDialog*>("frmGruppe") == nullptr);

        QTest::keyClick(f.Names(), Qt::Key_Return);
        QVERIFY(f.RunCalls());
        QCOMPARE(f.Dials(), QStringList{"ATDT016811234567;"});
    }

    void placeIconNeedsARecipient() {
        Fixture f({{"Meier", "1234567", "112"}});
        QVERIFY(f.Load());
        // Moves the focus away from the name list, so that its return there after the message can
        // be observed. The book has a recipient, but none has been picked.
        f.Message()->setFocus();
        MessageBoxAnswerer boxes;
        boxes.Answer(QMessageBox::Ok);
        QTest::keyClick(f.Message(), Qt::Key_F8);
        QCOMPARE(boxes.Texts(),
                 QStringList{"Bevor Sie einen Ruf senden müssen Sie einen Empfänger auswählen!"});
        QCOMPARE(boxes.Icons(), QList<QMessageBox::Icon>{QMessageBox::Critical});
        QCOMPARE(f.main->focusWidget(), f.Names());
    }

    void helpMenuAndF1() {
        // The F1 filter stays installed for the whole run, so its state must outlive the test.
        Fixture f({}, &helpState_);
        // Called after the fixture has put its help engine into the shared state. When the fixture
        // ends it sets that entry to null, so the filter that stays behind does not hold on to a
        // destroyed object.
        InstallHelpKey(helpState_);
        QVERIFY(f.Load());
        Item(f.main.get(), "mnuHilfeInhalt")->trigger();
        Item(f.main.get(), "mnuHilfeSuchen")->trigger();
        f.Message()->setFocus();
        QTest::keyClick(f.Message(), Qt::Key_F1);
        f.Names()->setFocus();
        QTest::keyClick(f.Names(), Qt::Key_F1);
        f.help.calls.removeFirst();  // the help file of the load sequence
        // The menu commands come first, then the two F1 presses: the topic depends on the widget
        // with the focus, 1009 for the message box and 1000 for the name list.
        QCOMPARE(f.help.calls, (QStringList{"contents", "search", "topic:1009", "topic:1000"}));
        // The owner is the main window in each case, also for F1, where the key went to a widget
        // inside it.
        for (QWidget* owner : f.help.owners) {
            QCOMPARE(owner, f.main.get());
        }
    }

    void helpFileLookup() {
        TempProgramDir dir;
        // Not in the program's directory: beside the executable, else the installed copy.
        const QString beside = JoinPath(ExecutableDirectory(), "RUFBLITZ.HLP");
        // Decided from the disk, because a help file may or may not lie beside the test's
        // executable. The test therefore holds in either surrounding.
        const QString expected =
            QFile::exists(beside)
                ? beside
                : QDir::cleanPath(ExecutableDirectory() + "/../share/rufblitz/RUFBLITZ.HLP");
        QCOMPARE(HelpFilePath(dir.Path()), expected);
        // Once the program's directory has a file of its own, it wins over both other places.
        dir.Write("RUFBLITZ.HLP", "@topic 1\n");
        QCOMPARE(HelpFilePath(dir.Path()), dir.File("RUFBLITZ.HLP"));
    }

    void argumentsJoinWithBlanks() {
        QByteArray a0 = "rufblitz", a1 = "/Hans", a2 = "Meier";
        char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
        QCOMPARE(ProgramCommandLine(3, argv).Arguments.join(' '), QStringLiteral("/Hans Meier"));
        QCOMPARE(ProgramCommandLine(1, argv).Arguments.join(' '), QString());
    }

    void messageBoxButtonsAreGerman() {
        QTranslator translator;
        // Must come before the boxes are built, since they take their button texts when the
        // buttons are created. The boxes are never shown.
        QVERIFY2(InstallGermanTranslations(translator), "qtbase_de.qm is not installed");
        QMessageBox box(QMessageBox::Question, "Rufblitz", "?", QMessageBox::Yes | QMessageBox::No);
        // The ampersand only marks the access key; its place in the translation does not matter
        // here.
        QCOMPARE(box.button(QMessageBox::Yes)->text().remove('&'), QStringLiteral("Ja"));
        QCOMPARE(box.button(QMessageBox::No)->text().remove('&'), QStringLiteral("Nein"));
        QMessageBox cancel(QMessageBox::NoIcon, "Rufblitz", "?", QMessageBox::Cancel);
        QCOMPARE(cancel.button(QMessageBox::Cancel)->text().remove('&'),
                 QStringLiteral("Abbrechen"));
        // Taken out again so that later tests run with the texts they had before.
        QCoreApplication::removeTranslator(&translator);
    }

    void programIconOnEveryWindow() {
        QVERIFY(InstallProgramIcon());
        // This widget sets no icon, so it reports the one of the application.
        QWidget window;
        const QImage picture = window.windowIcon().pixmap(48, 48).toImage();
        QVERIFY(!picture.isNull());
        // Drawn, not an empty square.
        int opaque = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                opaque += qAlpha(picture.pixel(x, y)) > 128 ? 1 : 0;
            }
        }
        // For a picture of 48 by 48, which has 2304 pixels, more than 576 must be over half
        // opaque. The size is taken from the picture itself, because a scaled screen may deliver a
        // larger one.
        QVERIFY2(opaque > picture.width() * picture.height() / 4,
                 qPrintable(QString::number(opaque)));
    }
};

// Creates the QApplication that widgets, clipboard and focus need, then runs the test slots one
// after the other.
QTEST_MAIN(TestStart)
#include "tst_hauptform.moc"
