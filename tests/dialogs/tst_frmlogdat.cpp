// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <memory>

#include "common/helpcontext.h"
#include "common/helpengine.h"
#include "common/programstate.h"
#include "common/twips.h"
#include "dialogs/frmlogdat.h"
#include "dialogs/frmmodemdialog.h"
#include "storage/log.h"
#include "support/dialogsupport.h"
#include "support/fakemainwindow.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

LogRecord Record(int i) {
    return LogRecord{QStringLiteral("Empfänger %1").arg(i), QStringLiteral("01.02.2026"),
                     QStringLiteral("10:%1:00").arg(i, 2, 10, QLatin1Char('0')),
                     QStringLiteral("Funkruf wurde angenommen"), QStringLiteral(" %1 U ").arg(i)};
}

QList<LogRecord> Records(int count) {
    QList<LogRecord> records;
    for (int i = 0; i < count; ++i) {
        records << Record(i);
    }
    return records;
}

QByteArray Bytes(const QList<LogRecord>& records) {
    QByteArray bytes;
    for (const LogRecord& r : records) {
        bytes += EncodeLogRecord(r);
    }
    return bytes;
}

struct Fixture {
    explicit Fixture(const QList<LogRecord>& records, bool writeLog = true) {
        state.Paths.ProgramDirectory = dir.Path();
        if (writeLog) {
            dir.Write(QStringLiteral("LOG.DAT"), Bytes(records));
        }
        main = std::make_unique<FakeMainWindow>(state);
        main->show();
        state.Adapters.Help = &help;
    }
    ~Fixture() {
        delete viewer;
        main.reset();
        state.Adapters.Help = nullptr;
    }

    FrmLogDat* Open() {
        viewer = new FrmLogDat(state, main.get());
        viewer->show();
        viewer->activateWindow();
        if (!QTest::qWaitForWindowActive(viewer)) {
            qWarning("log viewer not active");
        }
        return viewer;
    }

    QTableWidget* Grid() const { return viewer->findChild<QTableWidget*>("grd"); }
    QLineEdit* Text() const { return viewer->findChild<QLineEdit*>("txtText"); }
    QPushButton* Button(const QString& name) const { return viewer->findChild<QPushButton*>(name); }
    void Click(const QString& button) const { QTest::mouseClick(Button(button), Qt::LeftButton); }
    void ClickCell(int row, int column) const {
        QTableWidget* grid = Grid();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualItemRect(grid->item(row, column)).center());
    }
    int SelectedRow() const {
        const QModelIndexList rows = Grid()->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.first().row() : -1;
    }
    // The records the grid shows, read back from its cells.
    QList<LogRecord> Shown() const {
        QList<LogRecord> shown;
        for (int row = 0; row < Grid()->rowCount(); ++row) {
            auto cell = [&](int c) { return Grid()->item(row, c)->text(); };
            shown << LogRecord{cell(2), cell(0), cell(1), cell(3), cell(4)};
        }
        return shown;
    }
    QByteArray LogBytes() const { return dir.Read(QStringLiteral("LOG.DAT")); }
    // The stored form, as ReadLog gives it back.
    static QList<LogRecord> Stored(const QList<LogRecord>& records) {
        QList<LogRecord> stored;
        for (const LogRecord& r : records) {
            stored << DecodeLogRecord(EncodeLogRecord(r));
        }
        return stored;
    }

    ProgramState state;
    TempProgramDir dir;
    FakeHelp help;
    std::unique_ptr<FakeMainWindow> main;
    QPointer<FrmLogDat> viewer;
};

}  // namespace

class TestFrmLogDat : public QObject {
    Q_OBJECT

  private slots:
    void opening_showsTheNewestEntry_data();
    void opening_showsTheNewestEntry();
    void opening_withoutLogCreatesAnEmptyOne();
    void selection_isAlwaysTheWholeRowAndShowsItsMessage();
    void deleteEntry_asksAndRewritesTheRest_data();
    void deleteEntry_asksAndRewritesTheRest();
    void deleteEntry_onlyEntryLeavesAnEmptyFile();
    void deleteEntry_keepsRecordsAppendedMeanwhile_data();
    void deleteEntry_keepsRecordsAppendedMeanwhile();
    void deleteAll_leavesAnEmptyFile_data();
    void deleteAll_leavesAnEmptyFile();
    void messagePopup_offersOnlyCopy();
    void closing_showsLogItemAndDeletesTheViewer_data();
    void closing_showsLogItemAndDeletesTheViewer();
    void help_topics();
    void modemDialogue_buttonOpensTheLastCallsTrace_data();
    void modemDialogue_buttonOpensTheLastCallsTrace();
};

void TestFrmLogDat::opening_showsTheNewestEntry_data() {
    QTest::addColumn<int>("count");
    QTest::newRow("three") << 3;
    QTest::newRow("thirty") << 30;
}

void TestFrmLogDat::opening_showsTheNewestEntry() {
    QFETCH(int, count);
    Fixture f(Records(count));
    f.Open();
    QCOMPARE(f.viewer->objectName(), QStringLiteral("frmLogDat"));
    QVERIFY(!f.viewer->isModal());
    QTableWidget* grid = f.Grid();
    QCOMPARE(grid->columnCount(), 5);
    QVERIFY(!grid->horizontalHeader()->isVisible());
    QVERIFY(!grid->verticalHeader()->isVisible());
    QCOMPARE(grid->columnWidth(3), TwipsToPixelsX(3500));
    // Date and time are shown whole, in whatever font this machine has: each cell gets what the
    // grid's own delegate asks for, and a line of the grid.
    for (int c : {0, 1}) {
        for (int row = 0; row < grid->rowCount(); ++row) {
            const int needed = grid->sizeHintForIndex(grid->model()->index(row, c)).width() + 1;
            QVERIFY2(grid->columnWidth(c) >= needed, qPrintable(QStringLiteral("column %1: %2 < %3")
                                                                    .arg(c)
                                                                    .arg(grid->columnWidth(c))
                                                                    .arg(needed)));
        }
    }
    QVERIFY(grid->columnWidth(4) <= 1);
    QCOMPARE(f.Shown(), Fixture::Stored(Records(count)));
    QCOMPARE(f.SelectedRow(), count - 1);
    QCOMPARE(f.Text()->text(), QStringLiteral("%1 U").arg(count - 1));
    QCOMPARE(QApplication::focusWidget(), grid);
    // The newest row is scrolled into view.
    const QRect last = grid->visualItemRect(grid->item(count - 1, 0));
    QVERIFY(grid->viewport()->rect().contains(last));
}

void TestFrmLogDat::opening_withoutLogCreatesAnEmptyOne() {
    Fixture f({}, false);
    UnexpectedBoxes unexpected;
    f.Open();
    QVERIFY(QFileInfo::exists(f.dir.File("LOG.DAT")));
    QCOMPARE(f.LogBytes(), QByteArray());
    QCOMPARE(f.Grid()->rowCount(), 0);
    QCOMPARE(f.SelectedRow(), -1);
    QCOMPARE(f.Text()->text(), QString());
    // Nothing to delete: no question is asked.
    QTest::keyClick(f.Grid(), Qt::Key_Delete);
    f.Click("cmdEintragLöschen");
    QTest::qWait(700);
    QCOMPARE(unexpected.Texts, QStringList());
}

void TestFrmLogDat::selection_isAlwaysTheWholeRowAndShowsItsMessage() {
    Fixture f(Records(3));
    f.Open();
    f.ClickCell(0, 2);
    QCOMPARE(f.SelectedRow(), 0);
    QCOMPARE(f.Grid()->selectionModel()->selectedIndexes().size(), 5);
    QCOMPARE(f.Text()->text(), QStringLiteral("0 U"));
    QTest::keyClick(f.Grid(), Qt::Key_Down);
    QCOMPARE(f.SelectedRow(), 1);
    QCOMPARE(f.Text()->text(), QStringLiteral("1 U"));
    QTest::keyClick(f.Grid(), Qt::Key_Down);
    QCOMPARE(f.Text()->text(), QStringLiteral("2 U"));
    QTest::keyClick(f.Grid(), Qt::Key_Up);
    QCOMPARE(f.SelectedRow(), 1);
    QCOMPARE(f.Text()->text(), QStringLiteral("1 U"));
    // The grid is a snapshot: nothing typed or clicked changes a cell.
    QCOMPARE(f.Shown(), Fixture::Stored(Records(3)));
}

void TestFrmLogDat::deleteEntry_asksAndRewritesTheRest_data() {
    QTest::addColumn<bool>("key");
    QTest::addColumn<bool>("yes");
    QTest::newRow("button, yes") << false << true;
    QTest::newRow("Delete key, yes") << true << true;
    QTest::newRow("button, no") << false << false;
    QTest::newRow("Delete key, no") << true << false;
}

void TestFrmLogDat::deleteEntry_asksAndRewritesTheRest() {
    QFETCH(bool, key);
    QFETCH(bool, yes);
    const QList<LogRecord> three = Records(3);
    Fixture f(three);
    f.Open();
    f.ClickCell(1, 3);
    MessageBoxAnswerer boxes;
    boxes.Answer(yes ? QMessageBox::Yes : QMessageBox::No);
    if (key) {
        QTest::keyClick(f.Grid(), Qt::Key_Delete);
    } else {
        f.Click("cmdEintragLöschen");
    }
    QCOMPARE(boxes.Texts(), QStringList({"Wollen Sie den Eintrag löschen?"}));
    QCOMPARE(boxes.Icons(), QList<QMessageBox::Icon>({QMessageBox::Question}));
    if (!yes) {
        QCOMPARE(f.LogBytes(), Bytes(three));
        QCOMPARE(f.Grid()->rowCount(), 3);
        QCOMPARE(f.SelectedRow(), 1);
        QCOMPARE(f.Text()->text(), QStringLiteral("1 U"));
        return;
    }
    QCOMPARE(f.LogBytes(), Bytes({three[0], three[2]}));
    QCOMPARE(f.LogBytes().size(), 190);
    QCOMPARE(f.Shown(), Fixture::Stored({three[0], three[2]}));
    QCOMPARE(f.SelectedRow(), -1);
    QCOMPARE(f.Text()->text(), QString());
}

void TestFrmLogDat::deleteEntry_onlyEntryLeavesAnEmptyFile() {
    Fixture f(Records(1));
    f.Open();
    MessageBoxAnswerer boxes;
    boxes.Answer(QMessageBox::Yes);
    f.Click("cmdEintragLöschen");
    QCOMPARE(boxes.Texts().size(), 1);
    QVERIFY(QFileInfo::exists(f.dir.File("LOG.DAT")));
    QCOMPARE(f.LogBytes().size(), 0);
    QCOMPARE(f.Grid()->rowCount(), 0);
}

void TestFrmLogDat::deleteEntry_keepsRecordsAppendedMeanwhile_data() {
    QTest::addColumn<int>("initial");
    QTest::addColumn<int>("appended");
    QTest::addColumn<int>("deleteRow");
    QTest::addColumn<int>("deletedRecord");  // -1: it has already left the full log
    QTest::newRow("short log, oldest deleted") << 3 << 1 << 0 << 0;
    QTest::newRow("short log, two appended, newest shown deleted") << 3 << 2 << 2 << 2;
    QTest::newRow("full log, kept row deleted") << 30 << 1 << 5 << 5;
    QTest::newRow("full log, row shifted out deleted") << 30 << 2 << 1 << -1;
}

void TestFrmLogDat::deleteEntry_keepsRecordsAppendedMeanwhile() {
    QFETCH(int, initial);
    QFETCH(int, appended);
    QFETCH(int, deleteRow);
    QFETCH(int, deletedRecord);
    Fixture f(Records(initial));
    f.Open();
    f.ClickCell(deleteRow, 0);

    // Calls logged by the transmission window while the viewer stays open.
    QList<LogRecord> expected = Records(initial);
    for (int i = 0; i < appended; ++i) {
        LogRecord record;
        record.Result = QStringLiteral("Besetzt");
        record.Message = QStringLiteral("99");
        QVERIFY(AppendLogRecord(f.state.Paths.LogPath(), record, QStringLiteral("Neu %1").arg(i),
                                QDateTime(QDate(2026, 12, 22), QTime(11, i))));
        expected << record;
    }
    while (expected.size() > qMax(initial, LogCapacity)) {
        expected.removeFirst();
    }
    const int dropped = initial + appended - int(expected.size());
    const int deletedAt = deletedRecord - dropped;
    if (deletedRecord >= 0) {
        expected.removeAt(deletedAt);
    }
    QCOMPARE(f.Grid()->rowCount(), initial);  // not watched while open

    MessageBoxAnswerer boxes;
    boxes.Answer(QMessageBox::Yes);
    f.Click("cmdEintragLöschen");
    QCOMPARE(boxes.Texts().size(), 1);
    QCOMPARE(f.LogBytes(), Bytes(expected));
    QCOMPARE(f.Shown(), Fixture::Stored(expected));
    QCOMPARE(f.Text()->text(), QString());
}

void TestFrmLogDat::deleteAll_leavesAnEmptyFile_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestFrmLogDat::deleteAll_leavesAnEmptyFile() {
    QFETCH(bool, yes);
    Fixture f(Records(3));
    f.Open();
    MessageBoxAnswerer boxes;
    boxes.Answer(yes ? QMessageBox::Yes : QMessageBox::No);
    f.Click("cmdLöschen");
    QCOMPARE(boxes.Texts(), QStringList({"Logdatei Löschen?"}));
    QCOMPARE(boxes.Icons(), QList<QMessageBox::Icon>({QMessageBox::Question}));
    if (!yes) {
        QCOMPARE(f.LogBytes(), Bytes(Records(3)));
        QCOMPARE(f.Grid()->rowCount(), 3);
        return;
    }
    QVERIFY(QFileInfo::exists(f.dir.File("LOG.DAT")));
    QCOMPARE(f.LogBytes().size(), 0);
    QCOMPARE(f.Grid()->rowCount(), 0);
    QCOMPARE(f.Text()->text(), QString());
}

void TestFrmLogDat::messagePopup_offersOnlyCopy() {
    Fixture f(Records(3));
    f.Open();
    EditMenu& menu = f.main->EditMenu();
    QStringList offered;
    QWidget* focusInMenu = nullptr;
    const auto whileOpen = [&] {
        if (WaitFor([&] { return QApplication::activePopupWidget() == menu.Menu(); }, 5000)) {
            for (QAction* a : menu.Menu()->actions()) {
                if (a->isVisible()) {
                    offered << (a->isSeparator() ? QStringLiteral("-") : a->text());
                }
            }
            focusInMenu = QApplication::focusWidget();
        }
        menu.Menu()->close();
    };
    QTest::mouseClick(f.Text(), Qt::RightButton);
    // The popup opens on this event loop: it is looked at while it is open.
    whileOpen();
    // Taken while the popup was open: nothing came back early.
    QCOMPARE(offered, QStringList({"&Kopieren"}));
    QCOMPARE(focusInMenu, f.Text());
    QVERIFY(!menu.Log()->isVisible());

    // Leaving the box, to the grid or to the main window, brings back all but "&Logdatei".
    for (bool toMainWindow : {false, true}) {
        // Offscreen, the closed popup stays the focus window until another one is activated.
        f.viewer->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), f.viewer.data());
        f.Text()->setFocus(Qt::MouseFocusReason);
        menu.Cut()->setVisible(false);
        menu.Paste()->setVisible(false);
        menu.Separator()->setVisible(false);
        if (toMainWindow) {
            f.main->activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), f.main.get());
        } else {
            QTest::keyClick(f.Text(), Qt::Key_Tab);
            QCOMPARE(f.viewer->focusWidget(), f.Button("cmdEintragLöschen"));
        }
        QVERIFY(menu.Cut()->isVisible());
        QVERIFY(menu.Paste()->isVisible());
        QVERIFY(menu.Separator()->isVisible());
        QVERIFY(!menu.Log()->isVisible());
    }
    f.Click("cmdAbbrechen");
    QVERIFY(menu.Log()->isVisible());
}

void TestFrmLogDat::closing_showsLogItemAndDeletesTheViewer_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("cmdAbbrechen") << false;
    QTest::newRow("Esc") << true;
}

void TestFrmLogDat::closing_showsLogItemAndDeletesTheViewer() {
    QFETCH(bool, escape);
    Fixture f(Records(3));
    f.Open();
    f.main->EditMenu().Log()->setVisible(false);
    if (escape) {
        QTest::keyClick(f.Grid(), Qt::Key_Escape);
    } else {
        f.Click("cmdAbbrechen");
    }
    QVERIFY(f.main->EditMenu().Log()->isVisible());
    QTRY_VERIFY(f.viewer.isNull());
    QCOMPARE(f.LogBytes(), Bytes(Records(3)));
}

void TestFrmLogDat::help_topics() {
    Fixture f(Records(3));
    // The F1 handler lives on the application; it must not outlive this test's state.
    const std::unique_ptr<QObject> handler = InstallHelpKeyFor(f.state);
    QVERIFY(handler != nullptr);
    f.Open();
    f.Click("cmdHilfe");
    QTest::keyClick(f.Grid(), Qt::Key_F1);
    f.Text()->setFocus();
    QTest::keyClick(f.Text(), Qt::Key_F1);
    f.Button("cmdLöschen")->setFocus();
    QTest::keyClick(f.Button("cmdLöschen"), Qt::Key_F1);
    QCOMPARE(f.help.Topics, QList<int>({1007, 1007, 1010, 1007}));
    QCOMPARE(f.help.Owners.first(), f.main.get());
}

void TestFrmLogDat::modemDialogue_buttonOpensTheLastCallsTrace_data() {
    QTest::addColumn<bool>("accessKey");
    QTest::newRow("click") << false;
    QTest::newRow("Alt+M") << true;
}

void TestFrmLogDat::modemDialogue_buttonOpensTheLastCallsTrace() {
    QFETCH(bool, accessKey);
    Fixture f(Records(3));
    const QByteArray trace =
        "Rufblitz: Modemdialog vom 22.12.2026 10:00:00\n"
        "Ruf an Empfänger 2 (1234567)\n"
        "   0.000  Ergebnis: Funkruf wurde angenommen\n";
    f.dir.Write(QStringLiteral("LETZTERRUF.TXT"), trace);
    FakeHelp& help = f.help;
    const std::unique_ptr<QObject> handler = InstallHelpKeyFor(f.state);
    f.Open();

    // The window keeps its size; the button stands above "&Hilfe", where the grid leaves room,
    // and the row of buttons keeps its place. Its access key is its own.
    QPushButton* button = f.Button("cmdModemdialog");
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("&Modemdialog..."));
    QCOMPARE(f.viewer->size(), QSize(TwipsToPixelsX(7785), TwipsToPixelsY(4035)));
    QCOMPARE(button->geometry(), QRect(TwipsToPixelsX(6240), TwipsToPixelsY(2910),
                                       TwipsToPixelsX(1335), TwipsToPixelsY(375)));
    QCOMPARE(f.Button("cmdHilfe")->geometry().topLeft(),
             QPoint(TwipsToPixelsX(6240), TwipsToPixelsY(3360)));
    const auto inViewer = [&](const QWidget* w) {
        return QRect(w->mapTo(f.viewer, QPoint(0, 0)), w->size());
    };
    const auto* frame = f.viewer->findChild<QWidget*>("fraLogdatei");
    QVERIFY(frame);
    for (const QWidget* w : frame->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        QVERIFY2(f.viewer->rect().contains(inViewer(w)), qPrintable(w->objectName()));
        if (w != button && w->isVisible()) {
            QVERIFY2(!inViewer(w).intersects(inViewer(button)), qPrintable(w->objectName()));
        }
    }
    QStringList keys;
    for (QPushButton* b : f.viewer->findChildren<QPushButton*>()) {
        keys << b->text().section('&', 1).left(1).toLower();
    }
    for (QLabel* l : f.viewer->findChildren<QLabel*>()) {
        if (l->text().contains('&')) {
            keys << l->text().section('&', 1).left(1).toLower();
        }
    }
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
    f.Button("cmdHilfe")->setFocus();
    QTest::keyClick(f.Button("cmdHilfe"), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), button);
    QTest::keyClick(button, Qt::Key_F1);
    QCOMPARE(help.Topics, QList<int>{HelpModemDialogue});

    auto windows = [&] { return f.viewer->findChildren<FrmModemdialog*>(); };
    for (int time = 0; time < 2; ++time) {
        if (accessKey) {
            // An access key shows the button pressed for a moment, then clicks it.
            QApplication::setActiveWindow(f.viewer);
            QTest::keyClick(f.Grid(), Qt::Key_M, Qt::AltModifier);
        } else {
            f.Click("cmdModemdialog");
        }
        QTRY_COMPARE(windows().size(), 1);
    }
    // Asked for twice, it is there once, beside the still open log.
    QTest::qWait(300);
    QCOMPARE(windows().size(), 1);
    QPointer<FrmModemdialog> window = windows().first();
    QTRY_VERIFY(window->isVisible());
    QVERIFY(f.viewer->isVisible());
    QCOMPARE(window->findChild<QPlainTextEdit*>("txtModemdialog")->toPlainText(),
             QString::fromUtf8(trace));
    // It goes with the log viewer.
    f.Click("cmdAbbrechen");
    QTRY_VERIFY(window.isNull());
    QCOMPARE(f.dir.Read(QStringLiteral("LETZTERRUF.TXT")), trace);
}

QTEST_MAIN(TestFrmLogDat)
#include "tst_frmlogdat.moc"
