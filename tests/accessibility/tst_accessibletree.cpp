// SPDX-License-Identifier: GPL-3.0-or-later
// The accessibility tree as the AT-SPI bridge reads it, through the test helpers: which label
// placements give an input its name and its "labelled by" relation in this Qt, whether a status
// change reaches a screen reader as an event, and what the main window exports today.
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>
#include <QTest>
#include <memory>

#include "common/announcer.h"
#include "common/programstate.h"
#include "shell/hauptform.h"
#include "storage/recipients.h"
#include "storage/settings.h"
#include "support/accessibletree.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

QWidget* MakeInput(const QString& kind) {
    if (kind == "line edit") {
        return new QLineEdit;
    }
    if (kind == "combo box" || kind == "editable combo box") {
        auto* combo = new QComboBox;
        combo->addItems({"Meier", "Müller"});
        combo->setEditable(kind == "editable combo box");
        return combo;
    }
    if (kind == "list") {
        auto* list = new QListWidget;
        list->addItems({"Meier", "Müller"});
        return list;
    }
    auto* table = new QTableWidget(2, 2);
    return table;
}

}  // namespace

class AccessibleTreeTest : public QObject {
    Q_OBJECT

  private slots:
    void labelPlacement_data();
    void labelPlacement();
    void statusChangesAreEvents();
    void announcerWaitsForItsWindow();
    void mainWindowToday();
};

// A 3-D frame holds a label with the access key and the input it names, either beside it or in
// a sunken panel of the input's own, as the windows are built.
void AccessibleTreeTest::labelPlacement_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("inPanel");
    QTest::addColumn<QString>("name");     // what the tree names the input
    QTest::addColumn<bool>("labelledBy");  // whether the label is its "labelled by"

    // Beside its label an input is labelled by it; a combo box is named by its entry on Linux
    // (Qt leaves its label to the relation there), lists and tables get neither from a label.
    QTest::newRow("line edit beside") << "line edit" << false << "Rufnummer" << true;
    QTest::newRow("combo box beside") << "combo box" << false << "Meier" << true;
    QTest::newRow("editable combo box beside") << "editable combo box" << false << "Meier" << true;
    QTest::newRow("list beside") << "list" << false << "" << false;
    QTest::newRow("table beside") << "table" << false << "" << false;
    // In a panel of its own an input is neither named nor labelled by the label outside it.
    QTest::newRow("line edit in panel") << "line edit" << true << "" << false;
    QTest::newRow("combo box in panel") << "combo box" << true << "Meier" << false;
    QTest::newRow("list in panel") << "list" << true << "" << false;
}

void AccessibleTreeTest::labelPlacement() {
    QFETCH(QString, kind);
    QFETCH(bool, inPanel);
    QFETCH(QString, name);
    QFETCH(bool, labelledBy);

    QWidget window;
    auto* frame = new QGroupBox(QStringLiteral("Empfängerangaben"), &window);
    auto* label = new QLabel(QStringLiteral("&Rufnummer"), frame);
    label->setObjectName(QStringLiteral("lblInput"));
    QWidget* input = MakeInput(kind);
    input->setObjectName(QStringLiteral("input"));
    if (inPanel) {
        auto* panel = new QFrame(frame);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        input->setParent(panel);
    } else {
        input->setParent(frame);
    }
    label->setBuddy(input);
    window.show();

    const QList<AccessibleElement> tree = AccessibleTree(&window);
    const AccessibleElement* e = FindElement(tree, "input");
    QVERIFY(e != nullptr);
    QVERIFY2(e->focusable && e->showing, qPrintable(Describe(*e)));
    QCOMPARE(e->name, name);
    QCOMPARE(e->Label() == label, labelledBy);
    if (labelledBy) {
        // The label is named without its "&", as a screen reader speaks it.
        QVERIFY2(e->labelledBy.contains(QStringLiteral("Rufnummer")), qPrintable(Describe(*e)));
    }
    // The label points at its input whatever the placement.
    const AccessibleElement* l = FindElement(tree, "lblInput");
    QVERIFY(l != nullptr);
    QAccessibleInterface* li = QAccessible::queryAccessibleInterface(label);
    bool labelFor = false;
    for (const auto& [target, relation] : li->relations(QAccessible::Labelled)) {
        labelFor = labelFor || (target != nullptr && target->object() == input);
    }
    QVERIFY(labelFor);
}

void AccessibleTreeTest::statusChangesAreEvents() {
    QWidget window;
    auto* line = new QLineEdit(QStringLiteral("Rufblitz"), &window);
    line->setObjectName(QStringLiteral("txtStatus"));
    line->setReadOnly(true);
    auto* label = new QLabel(QStringLiteral("Rufblitz"), &window);
    label->setObjectName(QStringLiteral("lblStatus"));
    window.show();

    AccessibilityEvents events;
    line->setText(QStringLiteral("Eingabe abwarten"));
    label->setText(QStringLiteral("Funkruf wurde angenommen"));
    label->hide();
    label->show();

    const QList<AccessibilityEvents::Event> caught = events.Take();
    auto has = [&](QAccessible::Event type, const QString& object, const QString& text) {
        return std::any_of(caught.cbegin(), caught.cend(), [&](const auto& e) {
            return e.type == type && e.objectName == object && (e.text == text || e.name == text);
        });
    };
    // A line edit's new text arrives as a text update, a label's as a change of its name.
    QVERIFY(has(QAccessible::TextUpdated, "txtStatus", "Eingabe abwarten"));
    QVERIFY(has(QAccessible::NameChanged, "lblStatus", "Funkruf wurde angenommen"));
    QVERIFY(has(QAccessible::ObjectShow, "lblStatus", "Funkruf wurde angenommen"));
}

// An announcement made while its window is in the background is told when the window is active
// again, the last one only; a window that is active tells at once.
void AccessibleTreeTest::announcerWaitsForItsWindow() {
    QWidget window;
    auto* statusBar = new QFrame(&window);
    auto* announcer = new Announcer(statusBar);
    QWidget other;
    window.show();
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));

    AccessibilityEvents events;
    const auto told = [&events] { return events.TakeAnnouncements(); };
    announcer->Announce(QStringLiteral("Eingabe abwarten"));
    announcer->Announce(QStringLiteral("Funkruf wurde angenommen"));
    QTest::qWait(50);
    QCOMPARE(told(), QStringList{});
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(events.WaitForAnnouncement());
    QCOMPARE(told(), QStringList{"Funkruf wurde angenommen"});
    announcer->Announce(QStringLiteral("Gegenstelle war besetzt!"));
    announcer->Announce(QString());
    QCOMPARE(told(), QStringList{"Gegenstelle war besetzt!"});
    QCOMPARE(QAccessible::queryAccessibleInterface(statusBar)->role(), QAccessible::StatusBar);
    // In a window without a status bar it leaves its place what it is.
    auto* elsewhere = new QFrame(&window);
    new Announcer(elsewhere, Announcer::InWindow);
    QCOMPARE(QAccessible::queryAccessibleInterface(elsewhere)->role(), QAccessible::Border);
    // Heard, never seen.
    QCOMPARE(announcer->size(), QSize(0, 0));
}

// What the main window exports today: every element a user reaches by keys is in the tree the
// bus reads, and so is every item of the menus.
void AccessibleTreeTest::mainWindowToday() {
    TempProgramDir dir;
    ProgramState state;
    state.Paths.ProgramDirectory = dir.Path();
    QVERIFY(LoadSettings(state.Paths.IniPath(), state.Settings));
    AddRecipient(state.Paths.BookPath(), "Meier", "1234567", "112");
    auto main = std::make_unique<Hauptform>(state);
    main->Load();
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));

    const QList<AccessibleElement> tree = AccessibleTree(main.get());
    QCOMPARE(tree.first().role, QAccessible::Window);
    QCOMPARE(tree.first().name, main->windowTitle());

    QStringList reached;
    for (const AccessibleElement& e : FocusableElements(main.get())) {
        reached << e.objectName;
        qInfo("%s", qPrintable(Describe(e)));
    }
    for (QWidget* w : main->findChildren<QWidget*>()) {
        if (w->isVisible() && w->focusPolicy() != Qt::NoFocus && !w->objectName().isEmpty() &&
            qobject_cast<QMenuBar*>(w) == nullptr) {
            QVERIFY2(reached.contains(w->objectName()), qPrintable(w->objectName()));
        }
    }
    QVERIFY(reached.contains("cmdSenden"));
    QCOMPARE(FindElement(tree, "cmdSenden")->name, QStringLiteral("Ruf senden"));

    QStringList menuItems;
    for (const AccessibleElement& e : tree) {
        if (e.role == QAccessible::MenuItem) {
            menuItems << e.name;
        }
    }
    for (QMenu* menu : main->findChildren<QMenu*>()) {
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || action->menu() != nullptr) {
                continue;
            }
            const QString caption = action->text().remove(QLatin1Char('&'));
            QVERIFY2(menuItems.contains(caption), qPrintable(caption));
        }
    }
}

QTEST_MAIN(AccessibleTreeTest)
#include "tst_accessibletree.moc"
