// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "common/helpcontext.h"
#include "common/helpengine.h"
#include "common/inputrules.h"
#include "common/programstate.h"
#include "dialogs/frmempfaenger.h"
#include "storage/recipients.h"
#include "support/dialogsupport.h"
#include "support/fakemainwindow.h"
#include "support/testsupport.h"
#include "support/textentry.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

// A record with this name marks a free slot: the dialog leaves it out of the list, writes it on
// deletion and lets a new recipient take its place. The name check therefore refuses a typed name
// that contains it.
const QString FreeName = QStringLiteral("@@@@@");

// Slot numbers count from 1 and are kept as text in the record's last field. Slot n lies at byte
// (n - 1) * 60 of the book, so slot 2 starts at byte 60.
RecipientRecord Slot(const QString& name, const QString& number, const QString& message, int slot) {
    return RecipientRecord{name, number, message, QString::number(slot)};
}

// Joins the records in the order given, without sorting or filling gaps. The caller must list
// slots 1, 2, 3 and so on in sequence, otherwise the number inside a record disagrees with its
// position in the file.
QByteArray Book(const QList<RecipientRecord>& records) {
    QByteArray bytes;
    for (const RecipientRecord& r : records) {
        bytes += EncodeRecipientRecord(r);
    }
    return bytes;
}

// Browse picks from the list with the fields locked; Change and New share the name box and the
// cancel button and differ in which save button is shown.
enum class Mode { Browse, Change, New };

// One open recipient book over a book file of its own.
struct Fixture {
    explicit Fixture(const QByteArray& book = {}, bool writeBook = true) {
        state.Paths.ProgramDirectory = dir.Path();
        if (writeBook) {
            dir.Write(QStringLiteral("EMPFANG.RBX"), book);
        }
        main = std::make_unique<FakeMainWindow>(state);
        state.Adapters.Help = &help;
    }
    ~Fixture() {
        dlg.reset();
        main.reset();
        state.Adapters.Help = nullptr;
    }

    // Has to run before any of the helpers below, since they all go through dlg. Whatever the book
    // should hold must be written by then.
    FrmEmpfaenger& Open() {
        dlg = std::make_unique<FrmEmpfaenger>(state, main.get());
        // As the main window runs it: modal.
        dlg->setWindowModality(Qt::ApplicationModal);
        // Focus checks and key events depend on an active window, so the tests start only after
        // the dialog has become one.
        ShowActive(dlg.get(), "recipient book");
        return *dlg;
    }

    template <typename T>
    T* Find(const QString& name) const {
        // Gives null when no child has both this object name and this type; the helpers built on
        // it use the result unchecked, so a misspelt name crashes the test instead of failing a
        // comparison.
        return dlg->findChild<T*>(name);
    }
    QLineEdit* Edit(const QString& name) const { return Find<QLineEdit>(name); }
    QPushButton* Button(const QString& name) const { return Find<QPushButton>(name); }
    QComboBox* List() const { return Find<QComboBox>(QStringLiteral("cboName")); }
    void Click(const QString& button) const { QTest::mouseClick(Button(button), Qt::LeftButton); }
    // The match is exact, case included. An unknown name gives index -1, which clears the choice
    // instead of reporting an error, so a wrong name shows up only in the checks that follow.
    void Choose(const QString& name) const {
        List()->setCurrentIndex(List()->findText(name, Qt::MatchExactly));
    }
    // Replaces the whole content of the field. With an empty text it just focuses and empties the
    // box, which some tests use to get a settled starting point.
    void Type(const QString& field, const QString& text) const {
        QLineEdit* box = Edit(field);
        box->setFocus();
        // The focus selects the text once more on the next pass; a user never types sooner.
        QCoreApplication::processEvents();
        box->clear();
        QTest::keyClicks(box, text);
    }
    void ActiveAgain() const { ActivateAgain(dlg.get(), "recipient book"); }
    // Key by key, as a user types: each key only once the dialog is active again after a box.
    void TypeSlowly(QWidget* box, const QString& text) const {
        // ActiveAgain comes before each key, not after it: a refused character opens a box that
        // takes the activation away, and the next key would otherwise arrive while the dialog is
        // inactive.
        for (QChar c : text) {
            ActiveAgain();
            QTest::keyClicks(box, QString(c));
        }
    }
    // Reads the file anew on each call, so a comparison sees what the dialog has really written
    // and not what its widgets show.
    QByteArray BookBytes() const { return dir.Read(QStringLiteral("EMPFANG.RBX")); }
    QStringList Names() const { return ItemTexts(List()); }
    // Each list entry carries its slot number as item data. The list is sorted by name, so this is
    // what ties a row to its record: row 0 may well belong to slot 3.
    QList<int> Slots() const {
        QList<int> found;
        for (int i = 0; i < List()->count(); ++i) {
            found << List()->itemData(i).toInt();
        }
        return found;
    }

    // The state is handed to both windows, so it is declared first and destroyed last.
    ProgramState state;
    TempProgramDir dir;
    FakeHelp help;
    std::unique_ptr<FakeMainWindow> main;
    std::unique_ptr<FrmEmpfaenger> dlg;
};

QString ModeName(Mode m) {
    return m == Mode::Browse ? "browse" : m == Mode::Change ? "change" : "new";
}

// What the mode shows, hides, enables and disables; an empty string when all agree.
QString ModeMismatch(const Fixture& f, Mode mode) {
    const bool browse = mode == Mode::Browse;
    struct Expect {
        const char* name;
        bool shown;
    };
    const Expect shown[] = {
        {"pnlNamecbo", browse},
        {"pnlnametxt", !browse},
        {"cmdNEU", browse},
        {"cmdÄndern", browse},
        {"cmdLöschen", browse},
        {"cmdAbbrechen", browse},
        {"cmdändernspeichern", mode == Mode::Change},
        {"cmdNeu_speichern", mode == Mode::New},
        {"cmdNeu_Abbrechen", !browse},
        {"cmdHilfe", true},
        {"lblText", true},
    };
    QStringList wrong;
    for (const Expect& e : shown) {
        auto* w = f.dlg->findChild<QWidget*>(QString::fromUtf8(e.name));
        if (w == nullptr || w->isVisible() != e.shown) {
            wrong << QString::fromUtf8(e.name) + (e.shown ? " hidden" : " shown");
        }
    }
    for (const char* name : {"txtEmpfängernummer", "txtNachricht"}) {
        auto* w = f.dlg->findChild<QWidget*>(QString::fromUtf8(name));
        if (w->isEnabled() == browse) {
            wrong << QString::fromUtf8(name) + (browse ? " enabled" : " disabled");
        }
    }
    return wrong.isEmpty() ? QString() : ModeName(mode) + ": " + wrong.join(", ");
}

// Browse mode after a reset: nothing chosen, fields empty.
QString ResetMismatch(const Fixture& f) {
    // Starts from the mode check and appends to it, so an empty result means that both the mode
    // and the reset are right. It serves after a cancel, after a successful save and after a
    // deletion.
    QString wrong = ModeMismatch(f, Mode::Browse);
    if (f.List()->currentIndex() != -1) {
        wrong += " entry still chosen";
    }
    if (!f.Edit("txtEmpfängernummer")->text().isEmpty() ||
        !f.Edit("txtNachricht")->text().isEmpty()) {
        wrong += " fields not empty";
    }
    return wrong;
}

// The common starting book: slots 1 to 3, 180 bytes. It doubles as the expected content wherever a
// test claims that nothing was written.
const QByteArray ThreeRecipients = Book({
    Slot("Anna", "1111111", "11", 1),
    Slot("Bert", "2222222", "22", 2),
    Slot("Carl", "3333333", "33", 3),
});

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for its
// namesake, which then runs once per row. As each run builds a fresh fixture, no test relies on
// what another left in a book.
class TestEmpfaeng : public QObject {
    Q_OBJECT

  private slots:
    void opening_showsSortedListAndChosenRecipient();
    void modes_switchAsTheTableSays();
    void tabOrder_followsTheMode();
    void emptyBook_changeAndDeleteAskForAChoice_data();
    void emptyBook_changeAndDeleteAskForAChoice();
    void saving_checksInOrderAndKeepsTheMode_data();
    void saving_checksInOrderAndKeepsTheMode();
    void savingNew_reusesAFreeSlot();
    void savingChange_movesTheNameButKeepsTheSlot();
    void saving_unwritableBookKeepsTheInput();
    void delete_asksFirst_data();
    void delete_asksFirst();
    void nameField_refusesTheComma();
    void nameField_keepsALongStoredName();
    void opening_ordersLikeTheMainWindow();
    void composedText_obeysTheTypingRules_data();
    void composedText_obeysTheTypingRules();
    void messageField_filtersEveryTypedCharacter();
    void messageField_rightClickOpensTheEditMenu_data();
    void messageField_rightClickOpensTheEditMenu();
    void closing_emptiesTheMainMessage_data();
    void closing_emptiesTheMainMessage();
    void help_topics();
};

void TestEmpfaeng::opening_showsSortedListAndChosenRecipient() {
    Fixture f(Book({
        Slot("bert", "1111111", "12", 1),
        Slot(FreeName, "", "", 2),
        Slot("Anna", "2222222", "  3 U  ", 3),
        Slot("carl", "3333333", "", 4),
    }));
    f.Open();
    QCOMPARE(f.dlg->objectName(), QStringLiteral("frmEmpfänger"));
    QCOMPARE(f.Names(), QStringList({"Anna", "bert", "carl"}));
    QCOMPARE(f.Slots(), QList<int>({3, 1, 4}));
    QCOMPARE(f.List()->isEditable(), false);
    QCOMPARE(ResetMismatch(f), QString());
    QCOMPARE(QApplication::focusWidget(), f.List());

    f.Choose("Anna");
    QCOMPARE(f.Edit("txtEmpfängernummer")->text(), QStringLiteral("2222222"));
    QCOMPARE(f.Edit("txtNachricht")->text(), QStringLiteral("3 U"));
    QCOMPARE(ModeMismatch(f, Mode::Browse), QString());
}

void TestEmpfaeng::modes_switchAsTheTableSays() {
    Fixture f(ThreeRecipients);
    // Stays alive to the end of the test; the closing check that Texts is empty then proves that
    // none of the steps raised a message box.
    UnexpectedBoxes unexpected;
    f.Open();

    f.Choose("Bert");
    f.Click("cmdÄndern");
    QCOMPARE(ModeMismatch(f, Mode::Change), QString());
    QCOMPARE(f.Edit("txtName")->text(), QStringLiteral("Bert"));
    QCOMPARE(f.Edit("txtEmpfängernummer")->text(), QStringLiteral("2222222"));
    QCOMPARE(QApplication::focusWidget(), f.Edit("txtName"));
    // Enter with the default button hidden changes nothing; "&Abbrechen" abandons the edit.
    f.Type("txtName", "Berta");
    QTest::keyClick(f.Edit("txtName"), Qt::Key_Return);
    QCOMPARE(ModeMismatch(f, Mode::Change), QString());
    f.Click("cmdNeu_Abbrechen");
    QCOMPARE(ResetMismatch(f), QString());
    QCOMPARE(f.BookBytes(), ThreeRecipients);

    // Enter in browse mode is "Ne&u".
    QTest::keyClick(f.List(), Qt::Key_Return);
    QCOMPARE(ModeMismatch(f, Mode::New), QString());
    QCOMPARE(QApplication::focusWidget(), f.Edit("txtName"));
    f.Type("txtName", "Dora");
    f.Type("txtEmpfängernummer", "4444444");
    QTest::keyClick(f.Edit("txtEmpfängernummer"), Qt::Key_Return);
    QCOMPARE(ModeMismatch(f, Mode::New), QString());
    QCOMPARE(f.Edit("txtName")->text(), QStringLiteral("Dora"));
    // Esc abandons the edit, writing nothing.
    QTest::keyClick(f.Edit("txtEmpfängernummer"), Qt::Key_Escape);
    QCOMPARE(ResetMismatch(f), QString());
    // Esc has two meanings: while editing it goes back to browse mode and leaves the dialog open,
    // while in browse mode it closes the dialog.
    QVERIFY(f.dlg->isVisible());
    QCOMPARE(f.BookBytes(), ThreeRecipients);

    // New empties what browsing showed.
    f.Choose("Carl");
    f.Click("cmdNEU");
    QCOMPARE(f.Edit("txtName")->text(), QString());
    QCOMPARE(f.Edit("txtEmpfängernummer")->text(), QString());
    QCOMPARE(f.Edit("txtNachricht")->text(), QString());
    QCOMPARE(unexpected.Texts, QStringList());
}

void TestEmpfaeng::tabOrder_followsTheMode() {
    Fixture f(ThreeRecipients);
    UnexpectedBoxes unexpected;
    f.Open();
    // Notes the focused widget before pressing Tab, so the first name is where the focus stood at
    // the start.
    auto walk = [&](int steps) {
        QStringList names;
        for (int i = 0; i < steps; ++i) {
            names << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        return names;
    };
    // Seven steps for six stops: the seventh name repeats the first, which shows that the order
    // closes into a ring and takes in no hidden or disabled widget.
    QCOMPARE(walk(7), QStringList({"cboName", "cmdNEU", "cmdÄndern", "cmdLöschen", "cmdAbbrechen",
                                   "cmdHilfe", "cboName"}));
    f.Click("cmdNEU");
    QCOMPARE(walk(7), QStringList({"txtName", "txtEmpfängernummer", "txtNachricht",
                                   "cmdNeu_speichern", "cmdNeu_Abbrechen", "cmdHilfe", "txtName"}));
    QCOMPARE(unexpected.Texts, QStringList());
}

void TestEmpfaeng::emptyBook_changeAndDeleteAskForAChoice_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    QTest::newRow("change") << "cmdÄndern"
                            << "Bitte wählen Sie einen Namen aus, der geändert werden soll!";
    QTest::newRow("delete") << "cmdLöschen"
                            << "Bitte wählen Sie einen Namen aus, der gelöscht werden soll!";
}

void TestEmpfaeng::emptyBook_changeAndDeleteAskForAChoice() {
    QFETCH(QString, button);
    QFETCH(QString, message);
    // No book file here, so the list is empty and nothing can be chosen. The later checks expect
    // the file to exist by then, with zero bytes.
    Fixture f({}, false);
    f.Open();
    QCOMPARE(f.List()->count(), 0);
    // The answer is queued before the click because the box has to be dealt with while the click
    // is still being handled; the texts are compared directly afterwards.
    MessageBoxAnswerer boxes;
    boxes.Answer(QMessageBox::Ok);
    f.Click(button);
    QCOMPARE(boxes.Texts(), QStringList({message}));
    QCOMPARE(boxes.Icons(), QList<QMessageBox::Icon>({QMessageBox::Critical}));
    // The box has just closed: the focus goes there as the dialog is active again.
    QCOMPARE(f.dlg->focusWidget(), f.List());
    QCOMPARE(ResetMismatch(f), QString());
    QVERIFY(QFileInfo::exists(f.dir.File("EMPFANG.RBX")));
    QCOMPARE(f.BookBytes(), QByteArray());
}

void TestEmpfaeng::saving_checksInOrderAndKeepsTheMode_data() {
    QTest::addColumn<bool>("change");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("numberAfter");
    QTest::addColumn<QString>("focus");
    // Two outcomes for the number: one that is too short stays for correction, while seven
    // characters that are not all digits empty the field. The entries with a sign, a point, a
    // blank or a letter are each seven characters long, so the length check lets them pass and the
    // digit check must catch them.
    const struct {
        const char* tag;
        QString name;
        QString number;
        QString message;
        QString numberAfter;
        QString focus;
    } cases[] = {
        {"empty name", "", "1234567", "Geben Sie einen beliebigen Namen ein", "1234567", "txtName"},
        {"free-slot marker in the name", "x@@@@@", "1234567",
         "Geben Sie den Namen ohne Sonderzeichen ein!", "1234567", "txtName"},
        {"empty number", "Meier", "", "Geben Sie zum Namen eine Rufnummer ein", "",
         "txtEmpfängernummer"},
        {"six digits", "Meier", "123456", "Sie müssen 7 Ziffern eingeben", "123456",
         "txtEmpfängernummer"},
        {"letter among seven", "Meier", "12a4567", "Bitte nur Zahlen eingeben", "",
         "txtEmpfängernummer"},
        {"leading sign", "Meier", "+123456", "Bitte nur Zahlen eingeben", "", "txtEmpfängernummer"},
        {"decimal separator", "Meier", "1234.56", "Bitte nur Zahlen eingeben", "",
         "txtEmpfängernummer"},
        {"blank inside", "Meier", "123 456", "Bitte nur Zahlen eingeben", "", "txtEmpfängernummer"},
        // The name form of the command line cannot reach it: its launcher would page nobody.
        {"hash first", "#Notruf", "1234567", "Geben Sie den Namen ohne # am Anfang ein!", "1234567",
         "txtName"},
    };
    // Both ways of saving have to obey the same checks, so the nine cases become eighteen rows.
    // The prefix keeps the row names apart, as in "new: six digits" and "change: six digits".
    for (bool change : {false, true}) {
        for (const auto& c : cases) {
            QTest::addRow("%s: %s", change ? "change" : "new", c.tag)
                << change << c.name << c.number << c.message << c.numberAfter << c.focus;
        }
    }
}

void TestEmpfaeng::saving_checksInOrderAndKeepsTheMode() {
    QFETCH(bool, change);
    QFETCH(QString, name);
    QFETCH(QString, number);
    QFETCH(QString, message);
    QFETCH(QString, numberAfter);
    QFETCH(QString, focus);
    Fixture f(ThreeRecipients);
    f.Open();
    if (change) {
        f.Choose("Bert");
        f.Click("cmdÄndern");
    } else {
        f.Click("cmdNEU");
    }
    f.Type("txtName", name);
    f.Type("txtEmpfängernummer", number);
    f.Type("txtNachricht", "12 U");

    MessageBoxAnswerer boxes;
    boxes.Answer(QMessageBox::Ok);
    f.Click(change ? "cmdändernspeichern" : "cmdNeu_speichern");
    QCOMPARE(boxes.Texts(), QStringList({message}));
    QCOMPARE(boxes.Icons(), QList<QMessageBox::Icon>({QMessageBox::Critical}));
    QCOMPARE(ModeMismatch(f, change ? Mode::Change : Mode::New), QString());
    QCOMPARE(f.Edit("txtName")->text(), name);
    QCOMPARE(f.Edit("txtEmpfängernummer")->text(), numberAfter);
    QCOMPARE(f.Edit("txtNachricht")->text(), QStringLiteral("12 U"));
    QCOMPARE(f.dlg->focusWidget()->objectName(), focus);
    // A refused save must not touch the file, not even partly.
    QCOMPARE(f.BookBytes(), ThreeRecipients);

    // Mended, the same save goes through.
    f.Type("txtName", "Meier");
    // The leading zero is intended: the number is kept as text, and a conversion to an integer on
    // the way would lose it.
    f.Type("txtEmpfängernummer", "0123456");
    f.Click(change ? "cmdändernspeichern" : "cmdNeu_speichern");
    QCOMPARE(ResetMismatch(f), QString());
    // A change stays in Bert's slot 2. A new recipient finds slots 1 to 3 taken and is appended as
    // slot 4, at byte (4 - 1) * 60 = 180.
    const int slot = change ? 2 : 4;
    QCOMPARE(f.BookBytes().mid((slot - 1) * 60, 60),
             EncodeRecipientRecord(Slot("Meier", "0123456", "12 U", slot)));
    QCOMPARE(f.Slots().at(f.Names().indexOf("Meier")), slot);
}

void TestEmpfaeng::savingNew_reusesAFreeSlot() {
    // The free slot still carries an old number, as a deletion leaves it. The new record must
    // replace all 60 bytes, so nothing of 9999999 may remain.
    Fixture f(Book({
        Slot("Anna", "1111111", "", 1),
        Slot(FreeName, "9999999", "", 2),
        Slot("Zoe", "3333333", "", 3),
    }));
    UnexpectedBoxes unexpected;
    f.Open();
    f.Click("cmdNEU");
    f.Type("txtName", "Bert");
    f.Type("txtEmpfängernummer", "7654321");
    f.Type("txtNachricht", "12 U");
    f.Click("cmdNeu_speichern");
    // Three records before and after: the gap at slot 2 was filled and nothing was appended.
    QCOMPARE(f.BookBytes().size(), 180);
    QCOMPARE(f.BookBytes().mid(60, 60), EncodeRecipientRecord(Slot("Bert", "7654321", "12 U", 2)));
    QCOMPARE(f.Names(), QStringList({"Anna", "Bert", "Zoe"}));
    QCOMPARE(f.Slots(), QList<int>({1, 2, 3}));
    QCOMPARE(ResetMismatch(f), QString());
    QCOMPARE(unexpected.Texts, QStringList());
}

void TestEmpfaeng::savingChange_movesTheNameButKeepsTheSlot() {
    Fixture f(ThreeRecipients);
    UnexpectedBoxes unexpected;
    f.Open();
    f.Choose("Anna");
    f.Click("cmdÄndern");
    f.Type("txtName", "Zora");
    f.Type("txtEmpfängernummer", "9999999");
    f.Type("txtNachricht", "5");
    f.Click("cmdändernspeichern");
    QByteArray expected = ThreeRecipients;
    expected.replace(0, 60, EncodeRecipientRecord(Slot("Zora", "9999999", "5", 1)));
    QCOMPARE(f.BookBytes(), expected);
    QCOMPARE(f.Names(), QStringList({"Bert", "Carl", "Zora"}));
    QCOMPARE(f.Slots(), QList<int>({2, 3, 1}));
    QCOMPARE(ResetMismatch(f), QString());

    f.Choose("Zora");
    QCOMPARE(f.Edit("txtEmpfängernummer")->text(), QStringLiteral("9999999"));
    QCOMPARE(unexpected.Texts, QStringList());
}

void TestEmpfaeng::saving_unwritableBookKeepsTheInput() {
    Fixture f({}, false);
    // A directory under the book's name makes the write fail, because it cannot be opened as a
    // file. It has to be there before the dialog opens.
    QVERIFY(QDir(f.dir.Path()).mkdir("EMPFANG.RBX"));
    f.Open();
    f.Click("cmdNEU");
    f.Type("txtName", "Meier");
    f.Type("txtEmpfängernummer", "1234567");
    MessageBoxAnswerer boxes;
    boxes.Answer(QMessageBox::Ok);
    f.Click("cmdNeu_speichern");
    QCOMPARE(boxes.Texts(), QStringList({"Das Empfängerbuch konnte nicht gespeichert werden!"}));
    QCOMPARE(boxes.Icons(), QList<QMessageBox::Icon>({QMessageBox::Critical}));
    // After the failure the user must be able to try again, so mode and input stay as they were.
    QCOMPARE(ModeMismatch(f, Mode::New), QString());
    QCOMPARE(f.Edit("txtName")->text(), QStringLiteral("Meier"));
    QCOMPARE(f.Edit("txtEmpfängernummer")->text(), QStringLiteral("1234567"));
}

void TestEmpfaeng::delete_asksFirst_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("no") << false;
    QTest::newRow("yes") << true;
}

void TestEmpfaeng::delete_asksFirst() {
    QFETCH(bool, yes);
    Fixture f(ThreeRecipients);
    f.Open();
    f.Choose("Bert");
    MessageBoxAnswerer boxes;
    boxes.Answer(yes ? QMessageBox::Yes : QMessageBox::No);
    f.Click("cmdLöschen");
    QCOMPARE(boxes.Texts(), QStringList({"Soll der Empfänger wirklich gelöscht werden?"}));
    QCOMPARE(boxes.Icons(), QList<QMessageBox::Icon>({QMessageBox::Question}));
    // Declining leaves everything as it was, including the chosen entry and its fields; this
    // differs from a cancelled edit, which resets them.
    if (!yes) {
        QCOMPARE(f.BookBytes(), ThreeRecipients);
        QCOMPARE(f.List()->currentText(), QStringLiteral("Bert"));
        QCOMPARE(f.Edit("txtEmpfängernummer")->text(), QStringLiteral("2222222"));
        QCOMPARE(ModeMismatch(f, Mode::Browse), QString());
        return;
    }
    QByteArray expected = ThreeRecipients;
    // Deletion overwrites just the 30-byte name of slot 2, bytes 60 to 89, with the marker padded
    // by blanks. Number, message and slot number remain, and the file keeps its length, so the
    // records behind it keep their slots.
    expected.replace(60, 30, QByteArray("@@@@@").leftJustified(30, ' '));
    QCOMPARE(f.BookBytes(), expected);
    QCOMPARE(f.Names(), QStringList({"Anna", "Carl"}));
    QCOMPARE(ResetMismatch(f), QString());
}

void TestEmpfaeng::nameField_refusesTheComma() {
    Fixture f(ThreeRecipients);
    f.Open();
    f.Click("cmdNEU");
    MessageBoxAnswerer boxes;
    boxes.Answer(QMessageBox::Ok);
    // Typing nothing focuses the box and lets the delayed selection of its text happen now;
    // otherwise it could strike between the single keys below and make one of them replace the
    // earlier ones.
    f.Type("txtName", "");
    f.TypeSlowly(f.Edit("txtName"), "Ma,ier; Ä");
    // The comma is dropped and reported once, while the semicolon, the blank and the umlaut are
    // accepted.
    QCOMPARE(f.Edit("txtName")->text(), QStringLiteral("Maier; Ä"));
    QCOMPARE(boxes.Texts(), QStringList({"Geben Sie den Namen ohne Sonderzeichen ein!"}));
    QCOMPARE(boxes.Icons(), QList<QMessageBox::Icon>({QMessageBox::Critical}));
    // At most 20 characters.
    f.Type("txtName", QString(25, u'x'));
    QCOMPARE(f.Edit("txtName")->text(), QString(20, u'x'));
}

void TestEmpfaeng::nameField_keepsALongStoredName() {
    // Books may hold names of up to 30 characters (the record's field); the box takes 20 typed.
    const QString stored = QStringLiteral("Dr. Hans-Joachim Meierhof-Ott");  // 29
    Fixture f(Book({Slot(stored, "1111111", "1", 1), Slot("Bert", "2222222", "2", 2)}));
    UnexpectedBoxes unexpected;
    f.Open();
    f.Choose(stored);
    f.Click("cmdÄndern");
    QLineEdit* name = f.Edit("txtName");
    QCOMPARE(name->text(), stored);
    // Nothing more can be typed onto it.
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClicks(name, "x");
    QCOMPARE(name->text(), stored);

    // Changed without touching the name: the whole name stays in the book.
    f.Type("txtEmpfängernummer", "7654321");
    f.Click("cmdändernspeichern");
    QCOMPARE(ResetMismatch(f), QString());
    // All 29 characters survive the save, so the typing limit must not cut a name that was only
    // loaded.
    QCOMPARE(f.BookBytes().left(60), EncodeRecipientRecord(Slot(stored, "7654321", "1", 1)));

    // Shortened by hand, it is held to the typing limit again.
    f.Choose(stored);
    f.Click("cmdÄndern");
    name->setFocus();
    QTest::keyClick(name, Qt::Key_End);
    // Twelve of 29 characters go, which leaves 17. The limit of 20 then has room for three more,
    // so of abcdef only abc is taken.
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(name, Qt::Key_Backspace);
    }
    QCOMPARE(name->text(), stored.left(17));
    QTest::keyClicks(name, "abcdef");
    QCOMPARE(name->text(), stored.left(17) + "abc");
    QCOMPARE(unexpected.Texts, QStringList());
}

void TestEmpfaeng::opening_ordersLikeTheMainWindow() {
    // German order, umlauts beside their base letters, as the main window's list shows it.
    Fixture f(Book({Slot("Zorn", "1111111", "", 1), Slot("ärmel", "2222222", "", 2),
                    Slot("Adam", "3333333", "", 3), Slot("Ärger", "4444444", "", 4)}));
    f.Open();
    // Sorting by character code would put both umlaut names behind Zorn. Here they follow Adam,
    // with Ärger before ärmel because g comes before m, and the slots come out as 3, 4, 2, 1.
    QCOMPARE(f.Names(), QStringList({"Adam", "Ärger", "ärmel", "Zorn"}));
    QCOMPARE(f.Slots(), QList<int>({3, 4, 2, 1}));
}

void TestEmpfaeng::composedText_obeysTheTypingRules_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("dropped");  // else committed by an input method
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("told");
    // Stays a null string and stands for "no box expected"; the test reads it with isEmpty.
    const QString none;
    const QString comma = QStringLiteral("Geben Sie den Namen ohne Sonderzeichen ein!");
    QTest::newRow("message, dead keys") << "txtNachricht" << false << "âé"
                                        << "12" << AllowedCharactersMessage;
    QTest::newRow("message, composed digits") << "txtNachricht" << false << "3"
                                              << "123" << none;
    QTest::newRow("message, dropped letters") << "txtNachricht" << true << "abc"
                                              << "12" << AllowedCharactersMessage;
    QTest::newRow("message, dropped digits") << "txtNachricht" << true << "0-9"
                                             << "120-9" << none;
    QTest::newRow("name, composed comma") << "txtName" << false << ","
                                          << "12" << comma;
    QTest::newRow("name, composed umlaut") << "txtName" << false << "ü"
                                           << "12ü" << none;
    // A text with one forbidden character is refused whole: the a and the b are not inserted
    // either, and the field keeps its 12.
    QTest::newRow("name, dropped comma") << "txtName" << true << "a,b"
                                         << "12" << comma;
}

void TestEmpfaeng::composedText_obeysTheTypingRules() {
    QFETCH(QString, field);
    QFETCH(bool, dropped);
    QFETCH(QString, text);
    QFETCH(QString, after);
    QFETCH(QString, told);
    Fixture f(ThreeRecipients);
    f.Open();
    f.Click("cmdNEU");
    f.Type(field, "12");
    QLineEdit* box = f.Edit(field);
    MessageBoxAnswerer boxes;
    // An answer is queued just for the rows that expect a box; the comparison of the texts at the
    // end catches a missing one.
    if (!told.isEmpty()) {
        boxes.Answer(QMessageBox::Ok);
    }
    if (dropped) {
        DropText(box, text);
    } else {
        CommitComposedText(box, text);
    }
    // The box may come after the drop or commit has returned, so wait until the queued answer is
    // used up. With none queued this holds at once.
    QVERIFY(WaitFor([&] { return boxes.Pending() == 0; }, 3000));
    QCOMPARE(box->text(), after);
    QCOMPARE(boxes.Texts(), told.isEmpty() ? QStringList() : QStringList{told});
}

void TestEmpfaeng::messageField_filtersEveryTypedCharacter() {
    Fixture f(ThreeRecipients);
    UnexpectedBoxes unexpected;
    f.Open();
    f.Click("cmdNEU");
    QLineEdit* box = f.Edit("txtNachricht");
    box->setFocus();
    QCoreApplication::processEvents();
    MessageBoxAnswerer boxes;
    // Three refusals are expected: the small u, Return and Ctrl+A. Everything else typed before
    // the limit check is accepted.
    for (int i = 0; i < 3; ++i) {
        boxes.Answer(QMessageBox::Ok);
    }
    f.TypeSlowly(box, "1u2");
    QTest::keyClick(box, Qt::Key_Return);
    f.ActiveAgain();
    // Ctrl+A counts as a forbidden character and does not select: had it done so, the following U
    // would have replaced the 12, which is still there in the expected text.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    f.TypeSlowly(box, "U(-) 9");
    // Backspace passes the filter and removes the 9, which leaves a trailing blank in the field.
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(box->text(), QStringLiteral("12U(-) "));
    QCOMPARE(boxes.Texts(), QStringList(3, AllowedCharactersMessage));
    QCOMPARE(boxes.Icons(), QList<QMessageBox::Icon>(3, QMessageBox::NoIcon));
    QCOMPARE(ModeMismatch(f, Mode::New), QString());

    // At most 15 characters, the rest silently not taken.
    box->clear();
    QTest::keyClicks(box, "1234567890123456");
    QCOMPARE(box->text(), QStringLiteral("123456789012345"));
    QCOMPARE(unexpected.Texts, QStringList());
}

void TestEmpfaeng::messageField_rightClickOpensTheEditMenu_data() {
    QTest::addColumn<QString>("clipboard");
    QTest::newRow("clipboard holds text") << "123";
    QTest::newRow("clipboard empty") << "";
}

void TestEmpfaeng::messageField_rightClickOpensTheEditMenu() {
    QFETCH(QString, clipboard);
    Fixture f(ThreeRecipients);
    f.Open();
    f.Choose("Anna");
    f.Click("cmdÄndern");
    QApplication::clipboard()->setText(clipboard);
    EditMenu& menu = f.main->EditMenu();
    menu.Cut()->setVisible(false);
    menu.Log()->setVisible(false);
    menu.Paste()->setVisible(clipboard.isEmpty());

    QLineEdit* box = f.Edit("txtNachricht");
    QWidget* focusInMenu = nullptr;
    bool shown = false;
    const auto whileOpen = [&] {
        shown = WaitFor([&] { return QApplication::activePopupWidget() == menu.Menu(); }, 5000);
        focusInMenu = QApplication::focusWidget();
        menu.Menu()->close();
    };
    QTest::mouseClick(box, Qt::RightButton);
    // The popup opens on this event loop: it is looked at while it is open.
    whileOpen();
    QVERIFY(shown);
    QCOMPARE(focusInMenu, box);
    QVERIFY(menu.Cut()->isVisible());
    QVERIFY(menu.Copy()->isVisible());
    QVERIFY(menu.Log()->isVisible());
    QCOMPARE(menu.Paste()->isVisible(), !clipboard.isEmpty());
    QApplication::clipboard()->clear();
}

void TestEmpfaeng::closing_emptiesTheMainMessage_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("cmdAbbrechen") << false;
    QTest::newRow("Esc") << true;
}

void TestEmpfaeng::closing_emptiesTheMainMessage() {
    QFETCH(bool, escape);
    Fixture f(ThreeRecipients);
    f.main->Message->setText("112");
    f.Open();
    f.Choose("Anna");
    // Neither Rejected (0) nor Accepted (1), so a finished signal that never arrives is noticed.
    int result = -1;
    QObject::connect(f.dlg.get(), &QDialog::finished, [&](int r) { result = r; });
    if (escape) {
        QTest::keyClick(f.List(), Qt::Key_Escape);
    } else {
        f.Click("cmdAbbrechen");
    }
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(!f.dlg->isVisible());
    QCOMPARE(f.main->Message->text(), QString());
}

void TestEmpfaeng::help_topics() {
    Fixture f(ThreeRecipients);
    // The F1 handler lives on the application; it must not outlive this test's state.
    const std::unique_ptr<QObject> handler = InstallHelpKeyFor(f.state);
    QVERIFY(handler != nullptr);
    f.Open();
    f.Click("cmdHilfe");
    f.List()->setFocus();
    QTest::keyClick(f.List(), Qt::Key_F1);
    f.Button("cmdNEU")->setFocus();
    QTest::keyClick(f.Button("cmdNEU"), Qt::Key_F1);
    f.Click("cmdNEU");
    QTest::keyClick(f.Edit("txtNachricht"), Qt::Key_F1);
    f.Button("cmdNeu_speichern")->setFocus();
    QTest::keyClick(f.Button("cmdNeu_speichern"), Qt::Key_F1);
    // In the order of the calls: help button, F1 in the list, F1 on the new button, F1 in the
    // message field, F1 on the save button. The two buttons asked by F1 lead to topic 12, the
    // other three to 1000.
    QCOMPARE(f.help.Topics, QList<int>({1000, 1000, 12, 1000, 12}));
    // Help is opened on behalf of the main window, not of the dialog in front of it.
    QCOMPARE(f.help.Owners.first(), f.main.get());
}

// Supplies main with the application object that the widgets need. The include after it is
// required because a class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestEmpfaeng)
#include "tst_frmempfaenger.moc"
