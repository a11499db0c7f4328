// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <memory>

#include "common/programstate.h"
#include "dialogs/frmrufgruppen.h"
#include "storage/recipients.h"
#include "support/dialogsupport.h"
#include "support/fakemainwindow.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

// Builds the bytes of a recipient book. All records share one number, so they differ just by name
// and by the last field, which counts from 1: "Schmidt" gets "1" and "MEIER", the sixth, gets "6".
QByteArray Book(const QStringList& names) {
    QByteArray bytes;
    for (int i = 0; i < names.size(); ++i) {
        bytes += EncodeRecipientRecord({names[i], "1234567", "", QString::number(i + 1)});
    }
    return bytes;
}

// The book as a user keeps it: not in alphabetical order, one name twice in another case, one
// that holds the member separator and so cannot be a member.
const QByteArray StandardBook =
    Book({"Schmidt", "M\u00fcller", "Meier", "Anna Schulz", "Hans;Franz", "MEIER"});
// What the member list offers from it, in the program's recipient order.
const QStringList Offered{"Anna Schulz", "Meier", "M\u00fcller", "Schmidt"};

// A settings file as the Windows program leaves it: no [Gruppen], CR LF.
const QByteArray WindowsIni(
    "[Modem]\r\nPort=2\r\nInitstring=ATX4DT\r\n[SCALL]\r\nRufnummer=01681\r\n"
    "[User]\r\nSCALLNr.=7654321\r\n");

// Two groups in the middle of the file, the second in an order of its own.
const QByteArray TwoGroupsIni(
    "[Modem]\r\nPort=2\r\n[Gruppen]\r\nBereitschaft=Meier;M\xFC"
    "ller\r\nTechnik=Schmidt;Meier\r\n[User]\r\nSCALLNr.=7654321\r\n");

// An open groups dialog over a program directory of its own.
struct Fixture {
    explicit Fixture(const QByteArray& ini, const QByteArray& book = StandardBook,
                     const QString& iniName = QStringLiteral("Rufblitz.INI"))
        : iniName(iniName) {
        state.Paths.ProgramDirectory = dir.Path();
        if (!ini.isNull()) {
            dir.Write(iniName, ini);
        }
        dir.Write(QStringLiteral("EMPFANG.RBX"), book);
        main = std::make_unique<FakeMainWindow>(state);
        state.Adapters.Help = &help;
    }
    ~Fixture() {
        dlg.reset();
        main.reset();
        state.Adapters.Help = nullptr;
    }

    // Builds and shows the dialog without exec, so the test keeps control and can act step by
    // step. How the dialog ended arrives through the finished signal. The lambda captures this, so
    // a Fixture must stay where it was built while its dialog lives.
    FrmRufgruppen& Open() {
        dlg = std::make_unique<FrmRufgruppen>(state, main.get());
        QObject::connect(dlg.get(), &QDialog::finished, [this](int r) { result = r; });
        // As the main window runs it: modal.
        dlg->setWindowModality(Qt::ApplicationModal);
        ShowActive(dlg.get(), "groups dialog");
        return *dlg;
    }

    // Looks a child up by object name and type. It gives null if either does not match, and the
    // helpers below use the result unchecked, so a renamed widget crashes the test rather than
    // failing it politely.
    template <typename T>
    T* Find(const QString& name) const {
        return dlg->findChild<T*>(name);
    }
    QListWidget* Groups() const { return Find<QListWidget>(QStringLiteral("lstGruppen")); }
    QListWidget* Members() const { return Find<QListWidget>(QStringLiteral("lstMitglieder")); }
    QLineEdit* NameBox() const { return Find<QLineEdit>(QStringLiteral("txtGruppenname")); }
    QPushButton* Button(const QString& name) const { return Find<QPushButton>(name); }
    void Click(const QString& button) const { QTest::mouseClick(Button(button), Qt::LeftButton); }

    static QStringList Texts(const QListWidget* list) {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i) {
            texts << list->item(i)->text();
        }
        return texts;
    }
    // The member list's texts, each checked one marked with "+".
    QStringList MemberMarks() const {
        QStringList marks;
        for (int i = 0; i < Members()->count(); ++i) {
            const QListWidgetItem* item = Members()->item(i);
            // An unchecked entry keeps its bare text. A list with nothing checked therefore
            // compares equal to Offered, and one with Meier checked contains "+Meier".
            marks << (item->checkState() == Qt::Checked ? "+" : "") + item->text();
        }
        return marks;
    }
    // Clicks the middle of the row that shows exactly this text. Scrolling comes first, because
    // the row's rectangle is relative to the viewport and a row out of view could not be hit. In
    // the member list such a click must toggle the check mark. A failed QVERIFY2 leaves just this
    // helper: the test is marked as failed but runs on.
    static void ClickItem(QListWidget* list, const QString& text) {
        const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
        QVERIFY2(found.size() == 1, qPrintable(text));
        list->scrollToItem(found.first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(found.first()).center());
    }
    void ChooseGroup(const QString& name) const { ClickItem(Groups(), name); }
    void ClickMember(const QString& text) const { ClickItem(Members(), text); }
    // Replaces the group's name as a user does: select it all, then type.
    void TypeName(const QString& text) const {
        // Deleting is a step of its own because typing an empty text sends no keys. Without it the
        // "empty" case would leave the old name in the box.
        QLineEdit* box = NameBox();
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }
    // Tests that go on working in the dialog after a message box call this first, so that later
    // input meets an active window.
    void ActiveAgain() const { ActivateAgain(dlg.get(), "groups dialog"); }

    QByteArray Ini() const { return dir.Read(iniName); }
    // The file's identity: a rewrite, even to the same bytes, replaces it by a new file.
    QString Stamp() const {
        struct stat st {};
        // A missing file gets a fixed text, so "no file before, no file after" compares equal and
        // a newly created file shows up as a difference.
        if (::stat(QFile::encodeName(dir.File(iniName)).constData(), &st) != 0) {
            return QStringLiteral("missing");
        }
        return QStringLiteral("%1/%2.%3")
            .arg(st.st_ino)
            .arg(st.st_mtim.tv_sec)
            .arg(st.st_mtim.tv_nsec);
    }
    // Hidden entries and directories are listed too, so a leftover temporary file or a second
    // settings file cannot go unnoticed. The test with a directory in place of the settings file
    // also needs it to appear here.
    QStringList Files() const {
        return QDir(dir.Path())
            .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QString iniName;
    // Members are destroyed in reverse order, so state outlives the windows built on it.
    ProgramState state;
    TempProgramDir dir;
    FakeHelp help;
    std::unique_ptr<FakeMainWindow> main;
    std::unique_ptr<FrmRufgruppen> dlg;
    // Neither Rejected (0) nor Accepted (1): as long as it is -1 the dialog has not finished.
    int result = -1;
};

}  // namespace

// A slot ending in _data supplies the rows for the test of the same name. The test runs once for
// each row and builds a new Fixture each time, so rows do not influence one another.
class TestRufgruppen : public QObject {
    Q_OBJECT

  private slots:
    void create_writesTheGroupAfterTheOtherSections();
    void new_namesEachGroupApart();
    void edit_renamesAndAddsMembersAtTheEnd();
    void delete_asksFirst_data();
    void delete_asksFirst();
    void missingMember_shownAndKeptOrDropped_data();
    void missingMember_shownAndKeptOrDropped();
    void badName_refusedAndNothingWritten_data();
    void badName_refusedAndNothingWritten();
    void cancel_writesNothing_data();
    void cancel_writesNothing();
    void unchanged_fileIsNotRewritten_data();
    void unchanged_fileIsNotRewritten();
    void saveFails_keepsTheDialogOpen();
    void keyboard_accessKeysTabOrderAndEnter();
    void help_topics();
    void frame_dragsTheWindow();
};

void TestRufgruppen::create_writesTheGroupAfterTheOtherSections() {
    Fixture f(WindowsIni);
    UnexpectedBoxes unexpected;
    f.Open();
    QCOMPARE(f.dlg->objectName(), QStringLiteral("frmRufgruppen"));
    QCOMPARE(f.Groups()->count(), 0);
    // Without a group there is nothing to rename, to fill or to delete, so these widgets are off
    // until one exists.
    QVERIFY(!f.NameBox()->isEnabled());
    QVERIFY(!f.Members()->isEnabled());
    QVERIFY(!f.Button("cmdLöschen")->isEnabled());

    f.Click("cmdNeu");
    QCOMPARE(Fixture::Texts(f.Groups()), QStringList{"Neue Gruppe"});
    QCOMPARE(f.Groups()->currentRow(), 0);
    // Focus and selection together let the user type the real name straight after the click; the
    // next step relies on both.
    QCOMPARE(QApplication::focusWidget(), f.NameBox());
    QCOMPARE(f.NameBox()->selectedText(), QStringLiteral("Neue Gruppe"));
    QCOMPARE(f.MemberMarks(), Offered);

    // Typing replaces the selected name, and the list follows.
    QTest::keyClicks(f.NameBox(), "Bereitschaft");
    QCOMPARE(Fixture::Texts(f.Groups()), QStringList{"Bereitschaft"});
    f.ClickMember("Meier");
    f.ClickMember("Schmidt");
    f.ClickMember("M\u00fcller");
    // The second click on Schmidt takes it out again. The clicks were Meier, Schmidt, Müller,
    // Schmidt, which leaves Meier and Müller.
    f.ClickMember("Schmidt");
    QCOMPARE(f.MemberMarks(), QStringList({"Anna Schulz", "+Meier", "+M\u00fcller", "Schmidt"}));
    // The new group exists in the dialog alone so far; the file changes with OK.
    QCOMPARE(f.Ini(), WindowsIni);

    f.Click("cmdOK");
    QCOMPARE(f.result, int(QDialog::Accepted));
    // The file had no group section, so one is added at the end and all earlier bytes stay as they
    // were. The umlaut is stored as the single byte FC, not as UTF-8.
    QCOMPARE(f.Ini(), WindowsIni + "[Gruppen]\r\nBereitschaft=Meier;M\xFCller\r\n");
    QCOMPARE(unexpected.Texts, QStringList());
}

void TestRufgruppen::new_namesEachGroupApart() {
    // A hand-written name in another case counts as taken.
    Fixture f(WindowsIni + "[Gruppen]\r\nneue gruppe 2=Meier\r\n");
    UnexpectedBoxes unexpected;
    f.Open();
    // The first click finds the plain name free. The second would take number 2, but "neue gruppe
    // 2" already holds it, so it gets 3, and the third click gets 4.
    for (int i = 0; i < 3; ++i) {
        f.Click("cmdNeu");
    }
    QCOMPARE(Fixture::Texts(f.Groups()),
             QStringList({"neue gruppe 2", "Neue Gruppe", "Neue Gruppe 3", "Neue Gruppe 4"}));
    QCOMPARE(f.Groups()->currentRow(), 3);
    QCOMPARE(f.NameBox()->text(), QStringLiteral("Neue Gruppe 4"));
    // The box takes no more than a group's name may hold.
    f.TypeName(QString(35, u'x'));
    QCOMPARE(f.NameBox()->text(), QString(30, u'x'));

    // Groups without members are kept.
    QTest::keyClick(f.NameBox(), Qt::Key_Return);
    QCOMPARE(f.result, int(QDialog::Accepted));
    // A group without members is written as its name, an equals sign and nothing more. The renamed
    // fourth group keeps its place at the end.
    QCOMPARE(f.Ini(), WindowsIni +
                          "[Gruppen]\r\nneue gruppe 2=Meier\r\nNeue Gruppe=\r\n"
                          "Neue Gruppe 3=\r\n" +
                          QByteArray(30, 'x') + "=\r\n");
    QCOMPARE(unexpected.Texts, QStringList());
}

// Covers the difference between shown and stored order. The list shows members in recipient order,
// but saving must keep the stored order and append newly checked ones: Technik starts as
// Schmidt;Meier and ends as Schmidt;Meier;Anna Schulz.
void TestRufgruppen::edit_renamesAndAddsMembersAtTheEnd() {
    Fixture f(TwoGroupsIni);
    UnexpectedBoxes unexpected;
    f.Open();
    QCOMPARE(Fixture::Texts(f.Groups()), QStringList({"Bereitschaft", "Technik"}));
    QCOMPARE(f.Groups()->currentRow(), 0);
    QCOMPARE(QApplication::focusWidget(), f.Groups());
    QCOMPARE(f.NameBox()->text(), QStringLiteral("Bereitschaft"));
    QCOMPARE(f.MemberMarks(), QStringList({"Anna Schulz", "+Meier", "+M\u00fcller", "Schmidt"}));

    f.ChooseGroup("Technik");
    QCOMPARE(f.NameBox()->text(), QStringLiteral("Technik"));
    // Both stored members are checked, but the marks cannot show that Schmidt comes before Meier
    // in the file. Only the saved line proves that the order survived.
    QCOMPARE(f.MemberMarks(), QStringList({"Anna Schulz", "+Meier", "M\u00fcller", "+Schmidt"}));
    f.ClickMember("Anna Schulz");
    f.TypeName("\u00dcbergabe");
    QCOMPARE(Fixture::Texts(f.Groups()), QStringList({"Bereitschaft", "\u00dcbergabe"}));

    // Back and forth between the groups keeps what was edited.
    f.ChooseGroup("Bereitschaft");
    // Unchecks Meier, so Bereitschaft keeps Müller alone. Leaving the group right afterwards
    // checks that a change is held without any further confirmation.
    f.ClickMember("Meier");
    f.ChooseGroup("\u00dcbergabe");
    QCOMPARE(f.MemberMarks(), QStringList({"+Anna Schulz", "+Meier", "M\u00fcller", "+Schmidt"}));

    f.Click("cmdOK");
    QCOMPARE(f.result, int(QDialog::Accepted));
    // The literal is split after the byte DC because the following "b" is itself a hex digit and
    // would be read as part of the escape.
    QCOMPARE(f.Ini(),
             QByteArray("[Modem]\r\nPort=2\r\n[Gruppen]\r\nBereitschaft=M\xFC"
                        "ller\r\n\xDC"
                        "bergabe=Schmidt;Meier;Anna Schulz\r\n[User]\r\nSCALLNr.=7654321\r\n"));
    QCOMPARE(unexpected.Texts, QStringList());
}

// The column groupsAfter is the list straight after the answer, while iniAfter is the file once OK
// has been pressed. The texts go in as QByteArray objects where the column has that type, since a
// bare literal would be stored as a QString.
void TestRufgruppen::delete_asksFirst_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QStringList>("groupsAfter");
    QTest::addColumn<QByteArray>("iniAfter");

    QTest::newRow("no") << TwoGroupsIni << "Bereitschaft" << false
                        << QStringList({"Bereitschaft", "Technik"}) << TwoGroupsIni;
    QTest::newRow("yes, the first")
        << TwoGroupsIni << "Bereitschaft" << true << QStringList{"Technik"}
        << QByteArray(
               "[Modem]\r\nPort=2\r\n[Gruppen]\r\nTechnik=Schmidt;Meier\r\n"
               "[User]\r\nSCALLNr.=7654321\r\n");
    QTest::newRow("yes, the last")
        << TwoGroupsIni << "Technik" << true << QStringList{"Bereitschaft"}
        << QByteArray(
               "[Modem]\r\nPort=2\r\n[Gruppen]\r\nBereitschaft=Meier;M\xFCller\r\n"
               "[User]\r\nSCALLNr.=7654321\r\n");
    // With its last group gone the section header goes too, which brings back exactly the file
    // without groups.
    QTest::newRow("yes, the only one: the section goes")
        << QByteArray(WindowsIni + "[Gruppen]\r\nNacht=Meier\r\n") << "Nacht" << true
        << QStringList{} << WindowsIni;
}

void TestRufgruppen::delete_asksFirst() {
    QFETCH(QByteArray, ini);
    QFETCH(QString, group);
    QFETCH(bool, yes);
    QFETCH(QStringList, groupsAfter);
    QFETCH(QByteArray, iniAfter);
    Fixture f(ini);
    f.Open();
    f.ChooseGroup(group);
    MessageBoxAnswerer boxes;
    // The question opens inside the click below, so its answer has to be waiting already.
    boxes.Answer(yes ? QMessageBox::Yes : QMessageBox::No);
    f.Click("cmdLöschen");
    QCOMPARE(boxes.Texts(), QStringList{"Wollen Sie die Gruppe " + group + " löschen?"});
    QCOMPARE(boxes.Icons(), QList<QMessageBox::Icon>({QMessageBox::Question}));
    QCOMPARE(Fixture::Texts(f.Groups()), groupsAfter);
    // What is shown is the group that is now chosen.
    if (groupsAfter.isEmpty()) {
        QCOMPARE(f.NameBox()->text(), QString());
        QCOMPARE(f.Members()->count(), 0);
        QVERIFY(!f.Button("cmdLöschen")->isEnabled());
    } else {
        // After "yes" another group becomes current, and the name box must follow it. After "no"
        // the same check shows that nothing moved.
        QCOMPARE(f.NameBox()->text(), f.Groups()->currentItem()->text());
    }
    // Even a confirmed deletion leaves the file alone until OK.
    QCOMPARE(f.Ini(), ini);

    f.ActiveAgain();
    f.Click("cmdOK");
    QCOMPARE(f.result, int(QDialog::Accepted));
    QCOMPARE(f.Ini(), iniAfter);
}

// Each row makes one click. Clicking Müller adds a member after the two stored ones, and clicking
// the missing entry unchecks Huber, so that just MEIER is left.
void TestRufgruppen::missingMember_shownAndKeptOrDropped_data() {
    QTest::addColumn<QString>("click");
    QTest::addColumn<QByteArray>("line");

    // The member stays as stored, in its place and its spelling; a new one follows it.
    QTest::newRow("kept") << "M\u00fcller" << QByteArray("Bereitschaft=Huber;MEIER;M\xFCller");
    QTest::newRow("dropped") << "Huber (fehlt)" << QByteArray("Bereitschaft=MEIER");
}

void TestRufgruppen::missingMember_shownAndKeptOrDropped() {
    QFETCH(QString, click);
    QFETCH(QByteArray, line);
    // "MEIER" is the book's Meier (whole name, any case); Huber has left the book.
    Fixture f(WindowsIni + "[Gruppen]\r\nBereitschaft=Huber;MEIER\r\n");
    UnexpectedBoxes unexpected;
    f.Open();
    // The missing member follows the four offered recipients and is checked. The suffix belongs to
    // the display alone: the line saved in the "kept" row still says Huber.
    QCOMPARE(f.MemberMarks(),
             QStringList({"Anna Schulz", "+Meier", "M\u00fcller", "Schmidt", "+Huber (fehlt)"}));
    const QColor normal = f.Members()->item(0)->foreground().color();
    const QColor missing = f.Members()->item(4)->foreground().color();
    // The missing entry must be a middle grey: three equal channels strictly between 0x40 and
    // 0xC0. A value of 0x80 passes, while black at 0x00 and white at 0xFF do not. It must also
    // differ from the first entry, an ordinary recipient.
    QVERIFY2(missing != normal && missing.red() == missing.green() &&
                 missing.green() == missing.blue() && missing.red() > 0x40 && missing.red() < 0xC0,
             qPrintable(missing.name()));

    f.ClickMember(click);
    f.Click("cmdOK");
    QCOMPARE(f.result, int(QDialog::Accepted));
    QCOMPARE(f.Ini(), WindowsIni + "[Gruppen]\r\n" + line + "\r\n");
    QCOMPARE(unexpected.Texts, QStringList());
}

void TestRufgruppen::badName_refusedAndNothingWritten_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // One message serves all the forbidden characters. In the file "=" ends the key, ";" parts the
    // members and brackets mark a section, so a name holding one of them could not be read back.
    const QString characters = QStringLiteral(
        "Der Name der Gruppe darf kein =, ;, [, ] und kein Steuerzeichen enthalten!");
    const QString taken = QStringLiteral("Es gibt schon eine Gruppe mit diesem Namen!");
    QTest::newRow("hash first") << "#1"
                                << "Geben Sie den Namen ohne # am Anfang ein!";
    QTest::newRow("member separator") << "a;b" << characters;
    QTest::newRow("equals sign") << "a=b" << characters;
    QTest::newRow("bracket") << "[Modem]" << characters;
    QTest::newRow("empty") << ""
                           << "Geben Sie einen Namen f\u00fcr die Gruppe ein!";
    // Blanks around a name do not count, so a name made of blanks alone is an empty one.
    QTest::newRow("blanks only") << "   "
                                 << "Geben Sie einen Namen f\u00fcr die Gruppe ein!";
    // These rows rename Technik to the name of the other group. Neither case nor blanks around it
    // make a name different.
    QTest::newRow("taken, other case") << "BEREITSCHAFT" << taken;
    QTest::newRow("taken, with blanks") << " Bereitschaft " << taken;
}

void TestRufgruppen::badName_refusedAndNothingWritten() {
    QFETCH(QString, name);
    QFETCH(QString, message);
    Fixture f(TwoGroupsIni);
    f.Open();
    f.ChooseGroup("Technik");
    f.TypeName(name);
    // The faulty group need not be the chosen one when OK is pressed.
    f.ChooseGroup("Bereitschaft");

    MessageBoxAnswerer boxes;
    boxes.Answer(QMessageBox::Ok);
    f.Click("cmdOK");
    QCOMPARE(boxes.Texts(), QStringList{message});
    QCOMPARE(boxes.Icons(), QList<QMessageBox::Icon>({QMessageBox::Critical}));
    QVERIFY(f.dlg->isVisible());
    QCOMPARE(f.result, -1);
    QCOMPARE(f.Ini(), TwoGroupsIni);
    // Row 1 is the renamed group. Row 0 was chosen before OK, so the dialog itself has gone back
    // to the faulty one.
    QCOMPARE(f.Groups()->currentRow(), 1);
    // The refused text is shown as typed, blanks included, so that the user can correct it.
    QCOMPARE(f.NameBox()->text(), name);
    // This asks the dialog for its own focus widget, which holds even if the message box has left
    // the window inactive.
    QCOMPARE(f.dlg->focusWidget(), f.NameBox());

    // Mended, the same OK goes through.
    f.ActiveAgain();
    f.TypeName("Wartung");
    f.Click("cmdOK");
    QCOMPARE(f.result, int(QDialog::Accepted));
    QCOMPARE(f.Ini(),
             QByteArray("[Modem]\r\nPort=2\r\n[Gruppen]\r\nBereitschaft=Meier;M\xFC"
                        "ller\r\nWartung=Schmidt;Meier\r\n[User]\r\nSCALLNr.=7654321\r\n"));
}

void TestRufgruppen::cancel_writesNothing_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("cmdAbbrechen") << false;
    QTest::newRow("Esc") << true;
}

void TestRufgruppen::cancel_writesNothing() {
    QFETCH(bool, escape);
    Fixture f(TwoGroupsIni);
    f.Open();
    // Taken with the dialog already open, so the comparison at the end covers the edits and the
    // closing.
    const QString stamp = f.Stamp();
    f.ClickMember("Anna Schulz");
    f.TypeName("Anders");
    // By now a member, a name and a whole group are pending, one change of each kind that
    // cancelling has to discard.
    f.Click("cmdNeu");
    f.ClickMember("Schmidt");
    if (escape) {
        // The key goes to the member list rather than to the dialog, so a list that swallowed
        // Escape would fail here.
        QTest::keyClick(f.Members(), Qt::Key_Escape);
    } else {
        f.Click("cmdAbbrechen");
    }
    QCOMPARE(f.result, int(QDialog::Rejected));
    QVERIFY(!f.dlg->isVisible());
    QCOMPARE(f.Ini(), TwoGroupsIni);
    QCOMPARE(f.Stamp(), stamp);
}

void TestRufgruppen::unchanged_fileIsNotRewritten_data() {
    QTest::addColumn<QString>("iniName");
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("action");

    // Copied from Windows: the name in upper case.
    const QString windowsName = QStringLiteral("RUFBLITZ.INI");
    // A section edited by hand: a comment, blanks, a key no group may have, a second group of
    // one name; a rewrite would tidy every one of them away.
    const QByteArray handEdited(
        "\xEF\xBB\xBF[Modem]\nPort=2\n[Gruppen]\n; Wache\n  Nacht = Meier ;; Huber \n"
        "#R:1=Meier\nNACHT=Schmidt\n[User]\nSCALLNr.=7654321");
    // Four actions on two files give eight rows. The action is a plain C string, which the row
    // stores as a QString and so fits its column.
    for (const char* action :
         {"OK", "new and deleted", "member checked and unchecked", "Abbrechen"}) {
        QTest::addRow("Windows file, %s", action) << windowsName << WindowsIni << action;
        QTest::addRow("edited by hand, %s", action)
            << QStringLiteral("Rufblitz.INI") << handEdited << action;
    }
    QTest::newRow("edited by hand, renamed and back")
        << QStringLiteral("Rufblitz.INI") << handEdited << "renamed and back";
    // The null array keeps the Fixture from writing a file, and pressing OK without any group must
    // not create one.
    QTest::newRow("no file, OK") << QStringLiteral("Rufblitz.INI") << QByteArray() << "OK";
}

void TestRufgruppen::unchanged_fileIsNotRewritten() {
    QFETCH(QString, iniName);
    QFETCH(QByteArray, ini);
    QFETCH(QString, action);
    Fixture f(ini, StandardBook, iniName);
    UnexpectedBoxes unexpected;
    f.Open();
    const QString stamp = f.Stamp();
    const QStringList files = f.Files();
    if (action == "new and deleted") {
        f.Click("cmdNeu");
        MessageBoxAnswerer boxes;
        boxes.Answer(QMessageBox::Yes);
        f.Click("cmdLöschen");
        QCOMPARE(boxes.Texts().size(), 1);
        f.ActiveAgain();
    } else if (action == "member checked and unchecked") {
        if (f.Groups()->count() == 0) {
            f.Click("cmdNeu");
        }
        f.ClickMember("Anna Schulz");
        f.ClickMember("Anna Schulz");
        if (f.Groups()->count() == 1 && f.Groups()->item(0)->text() == "Neue Gruppe") {
            MessageBoxAnswerer boxes;
            boxes.Answer(QMessageBox::Yes);
            f.Click("cmdLöschen");
            QVERIFY(boxes.WaitUntilAnswered());
            f.ActiveAgain();
        }
    } else if (action == "renamed and back") {
        // Blanks around the name are none of it.
        const QString name = f.NameBox()->text();
        f.TypeName("Anders");
        f.TypeName(" " + name + " ");
    }
    f.Click(action == "Abbrechen" ? "cmdAbbrechen" : "cmdOK");
    QCOMPARE(f.result, int(action == "Abbrechen" ? QDialog::Rejected : QDialog::Accepted));
    QCOMPARE(f.Ini(), ini);
    QCOMPARE(f.Stamp(), stamp);
    QCOMPARE(f.Files(), files);
    QCOMPARE(unexpected.Texts, QStringList());
}

// The directory is made after the Fixture and before Open, so the dialog meets it both when
// loading and when saving. The braces around the argument keep the declaration from being read as
// that of a function.
void TestRufgruppen::saveFails_keepsTheDialogOpen() {
    // Something that is no file stands where the settings file belongs: it cannot be written.
    Fixture f{QByteArray()};
    QVERIFY(QDir(f.dir.Path()).mkdir("Rufblitz.INI"));
    f.Open();
    f.Click("cmdNeu");
    QTest::keyClicks(f.NameBox(), "Nacht");
    f.ClickMember("Meier");
    MessageBoxAnswerer boxes;
    boxes.Answer(QMessageBox::Ok);
    f.Click("cmdOK");
    QCOMPARE(boxes.Texts(), QStringList{"Die Gruppen konnten nicht gespeichert werden!"});
    QCOMPARE(boxes.Icons(), QList<QMessageBox::Icon>({QMessageBox::Critical}));
    QVERIFY(f.dlg->isVisible());
    QCOMPARE(f.result, -1);
    // The edits are still there after the failure, so they are not lost and the user can try
    // again.
    QCOMPARE(Fixture::Texts(f.Groups()), QStringList{"Nacht"});
    QCOMPARE(f.MemberMarks(), QStringList({"Anna Schulz", "+Meier", "M\u00fcller", "Schmidt"}));
    QVERIFY(QFileInfo(f.dir.File("Rufblitz.INI")).isDir());
    // The failed attempt must leave no partly written file behind.
    QCOMPARE(f.Files(), QStringList({"EMPFANG.RBX", "Rufblitz.INI"}));
}

void TestRufgruppen::keyboard_accessKeysTabOrderAndEnter() {
    Fixture f(WindowsIni + "[Gruppen]\r\nTechnik=Schmidt\r\n");
    UnexpectedBoxes unexpected;
    f.Open();
    auto walk = [&](int steps) {
        QStringList names;
        for (int i = 0; i < steps; ++i) {
            names << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        return names;
    };
    QCOMPARE(walk(9),
             QStringList({"lstGruppen", "cmdNeu", "cmdLöschen", "txtGruppenname", "lstMitglieder",
                          "cmdOK", "cmdAbbrechen", "cmdHilfe", "lstGruppen"}));

    // Every label and button has an access key of its own, and a label is as tall as its line,
    // or the foot of the line with the key's underline would be cut off.
    QStringList keys;
    for (const QLabel* label : f.dlg->findChildren<QLabel*>()) {
        keys << label->text().section(u'&', 1).left(1).toLower();
        QVERIFY2(label->buddy() != nullptr, qPrintable(label->objectName()));
        QVERIFY2(label->height() >= label->fontMetrics().height(),
                 qPrintable(QStringLiteral("%1: %2 < %3")
                                .arg(label->objectName())
                                .arg(label->height())
                                .arg(label->fontMetrics().height())));
    }
    for (const QPushButton* button : f.dlg->findChildren<QPushButton*>()) {
        keys << button->text().section(u'&', 1).left(1).toLower();
    }
    QCOMPARE(keys.size(), 8);
    QVERIFY2(!keys.contains(QString()), qPrintable(keys.join(',')));
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());

    // An access key clicks its button after a short flash.
    QTest::keyClick(f.dlg.get(), Qt::Key_N, Qt::AltModifier);
    QTRY_COMPARE(Fixture::Texts(f.Groups()), QStringList({"Technik", "Neue Gruppe"}));
    QCOMPARE(QApplication::focusWidget(), f.NameBox());
    QTest::keyClicks(f.NameBox(), "Nacht");
    QTest::keyClick(f.dlg.get(), Qt::Key_T, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), f.Members());
    // Space checks the current recipient: the first, then the third.
    QCOMPARE(f.Members()->currentRow(), 0);
    QTest::keyClick(f.Members(), Qt::Key_Space);
    QTest::keyClick(f.Members(), Qt::Key_Down);
    QTest::keyClick(f.Members(), Qt::Key_Down);
    QTest::keyClick(f.Members(), Qt::Key_Space);
    QCOMPARE(f.MemberMarks(), QStringList({"+Anna Schulz", "Meier", "+M\u00fcller", "Schmidt"}));
    QTest::keyClick(f.dlg.get(), Qt::Key_G, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), f.Groups());
    QTest::keyClick(f.dlg.get(), Qt::Key_M, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), f.NameBox());

    // Enter is OK, in the member list as in the name box.
    QTest::keyClick(f.dlg.get(), Qt::Key_T, Qt::AltModifier);
    QTest::keyClick(f.Members(), Qt::Key_Return);
    QCOMPARE(f.result, int(QDialog::Accepted));
    QCOMPARE(f.Ini(),
             WindowsIni + "[Gruppen]\r\nTechnik=Schmidt\r\nNacht=Anna Schulz;M\xFCller\r\n");
    QCOMPARE(unexpected.Texts, QStringList());
}

void TestRufgruppen::help_topics() {
    Fixture f(TwoGroupsIni);
    // The F1 handler lives on the application; it must not outlive this test's state.
    const std::unique_ptr<QObject> handler = InstallHelpKeyFor(f.state);
    // The handler is declared after the Fixture, so it is destroyed before the state it was made
    // for.
    QVERIFY(handler != nullptr);
    f.Open();
    f.Click("cmdHilfe");
    for (QWidget* w :
         {static_cast<QWidget*>(f.Groups()), static_cast<QWidget*>(f.NameBox()),
          static_cast<QWidget*>(f.Members()), static_cast<QWidget*>(f.Button("cmdOK"))}) {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_F1);
    }
    // One click on the help button and four F1 presses make five calls, all for the same topic
    // wherever the focus is.
    QCOMPARE(f.help.Topics, QList<int>(5, 1024));
    // The help belongs to the main window, not to the dialog that asked for it.
    QCOMPARE(f.help.Owners.first(), f.main.get());
    QVERIFY(f.dlg->isVisible());
}

void TestRufgruppen::frame_dragsTheWindow() {
    Fixture f(TwoGroupsIni);
    f.Open();
    auto* frame = f.Find<QWidget>(QStringLiteral("fraRufgruppen"));
    QVERIFY(frame != nullptr);
    // Below the buttons, where the frame shows nothing but itself.
    const QPoint grab(frame->width() / 2, frame->height() - 4);
    // No child lies under this point, so the mouse events below reach the frame itself.
    QCOMPARE(frame->childAt(grab), nullptr);
    const QPoint before = f.dlg->pos();
    QTest::mousePress(frame, Qt::LeftButton, {}, grab);
    QTest::mouseMove(frame, grab + QPoint(40, 25));
    QTest::mouseRelease(frame, Qt::LeftButton, {}, grab + QPoint(40, 25));
    // The new position may be reported a little later, so it is compared until it fits: the window
    // must move by exactly the distance of the mouse.
    QTRY_COMPARE(f.dlg->pos(), before + QPoint(40, 25));
    QCOMPARE(f.result, -1);
}

// Supplies a main function with a QApplication, which widgets need. The test class is declared in
// a source file, so its moc output has to be included after it.
QTEST_MAIN(TestRufgruppen)
#include "tst_frmrufgruppen.moc"
