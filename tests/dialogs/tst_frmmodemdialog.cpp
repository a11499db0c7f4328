// SPDX-License-Identifier: GPL-3.0-or-later
// The window that shows the last call's modem dialogue, through real widgets: what it shows for
// a trace, for none and for files it must not read, and how its text gets to the clipboard.
#include <sys/stat.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "common/helpcontext.h"
#include "common/programstate.h"
#include "dialogs/frmmodemdialog.h"
#include "support/dialogsupport.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

// The umlauts are UTF-8, so a wrong decoding shows up in the comparisons. The third line is the
// longest, which the width check uses, and the fifth is the one selected with the keyboard.
const QByteArray Trace =
    "Rufblitz: Modemdialog vom 22.12.2026 10:00:00\n"
    "Ruf an Anna Müller (1234567)\n"
    "   0.000  Anschluß COM2 (/dev/ttyACM0), 2400,N,8,1\n"
    "   0.000  Modem wird initialisiert\n"
    "   0.000  > ATZ\n"
    "   0.050  < ATZ\n"
    "   6.000  Ergebnis: Modem antwortete nicht!\n";
const QString NoTrace = QStringLiteral("Es wurde noch kein Ruf aufgezeichnet.");

struct Fixture {
    Fixture() { state.Paths.ProgramDirectory = dir.Path(); }
    ~Fixture() { delete window; }

    // Tests put LETZTERRUF.TXT in place before calling this, as the window is expected to show the
    // file's content from the start.
    FrmModemdialog* Open() {
        window = new FrmModemdialog(state);
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window)) {
            qWarning("modem dialogue window not active");
        }
        return window;
    }
    QPlainTextEdit* Text() const { return window->findChild<QPlainTextEdit*>("txtModemdialog"); }
    QPushButton* Button(const QString& name) const { return window->findChild<QPushButton*>(name); }

    TempProgramDir dir;
    ProgramState state;
    QPointer<FrmModemdialog> window;
};

}  // namespace

class TestFrmModemdialog : public QObject {
    Q_OBJECT

  private slots:
    void showsTheTraceReadOnlyInAFixedWidthFont();
    void copyButtonPutsAllOfItOnTheClipboard();
    void selectionIsCopiedWithCtrlC();
    void withoutTraceSaysSo();
    void filesItMustNotReadDoNoHarm_data();
    void filesItMustNotReadDoNoHarm();
    void closing_data();
    void closing();
    void help();
};

void TestFrmModemdialog::showsTheTraceReadOnlyInAFixedWidthFont() {
    Fixture f;
    f.dir.Write("LETZTERRUF.TXT", Trace);
    f.Open();
    QCOMPARE(f.window->objectName(), QStringLiteral("frmModemdialog"));
    QCOMPARE(f.window->windowTitle(), QStringLiteral("Modemdialog des letzten Rufs"));
    QVERIFY(!(f.window->windowFlags() & Qt::FramelessWindowHint));
    QVERIFY(!f.window->isModal());
    QCOMPARE(f.Text()->toPlainText(), QString::fromUtf8(Trace));
    QVERIFY(f.Text()->isReadOnly());
    // Typing changes nothing.
    QTest::keyClicks(f.Text(), "xyz");
    QTest::keyClick(f.Text(), Qt::Key_Backspace);
    QCOMPARE(f.Text()->toPlainText(), QString::fromUtf8(Trace));
    // The time stamps line up: every character is as wide as any other.
    const QFontMetrics metrics(f.Text()->font());
    QVERIFY(QFontInfo(f.Text()->font()).fixedPitch());
    QCOMPARE(metrics.horizontalAdvance("iiiii"), metrics.horizontalAdvance("WWWWW"));
    // The longest line fits without scrolling.
    QVERIFY(f.Text()->viewport()->width() >
            metrics.horizontalAdvance("   0.000  Anschluß COM2 (/dev/ttyACM0), 2400,N,8,1"));
    QCOMPARE(QApplication::focusWidget(), f.Text());
    QVERIFY(f.Button("cmdKopieren")->isEnabled());
    QCOMPARE(f.Button("cmdKopieren")->text(), QStringLiteral("&Kopieren"));
    QCOMPARE(f.Button("cmdSchließen")->text(), QStringLiteral("&Schließen"));
}

void TestFrmModemdialog::copyButtonPutsAllOfItOnTheClipboard() {
    Fixture f;
    f.dir.Write("LETZTERRUF.TXT", Trace);
    f.Open();
    // A known text goes onto the clipboard first, so that a copy that does nothing cannot pass on
    // what an earlier test left there.
    QApplication::clipboard()->setText(QStringLiteral("vorher"));
    QTest::mouseClick(f.Button("cmdKopieren"), Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), QString::fromUtf8(Trace));
    // Alt+K too, from the text.
    QApplication::clipboard()->setText(QStringLiteral("vorher"));
    QTest::keyClick(f.Text(), Qt::Key_K, Qt::AltModifier);
    // Waits because an access key clicks its button only after showing it pressed for a moment,
    // unlike the mouse click above.
    QTRY_COMPARE(QApplication::clipboard()->text(), QString::fromUtf8(Trace));
    QVERIFY(f.window->isVisible());
}

void TestFrmModemdialog::selectionIsCopiedWithCtrlC() {
    Fixture f;
    f.dir.Write("LETZTERRUF.TXT", Trace);
    f.Open();
    QApplication::clipboard()->setText(QStringLiteral("vorher"));
    // The fifth line, selected with the keyboard.
    QTest::keyClick(f.Text(), Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(f.Text(), Qt::Key_Down);
    }
    QTest::keyClick(f.Text(), Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(f.Text(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("   0.000  > ATZ"));
    // And all of it.
    QTest::keyClick(f.Text(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(f.Text(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QString::fromUtf8(Trace));
}

void TestFrmModemdialog::withoutTraceSaysSo() {
    // A missing file and an empty one have to look the same: the notice is shown and there is
    // nothing to copy. Each pass has a fresh Fixture and so a fresh directory.
    for (const bool emptyFile : {false, true}) {
        Fixture f;
        if (emptyFile) {
            f.dir.Write("LETZTERRUF.TXT", "");
        }
        f.Open();
        QCOMPARE(f.Text()->toPlainText(), NoTrace);
        QVERIFY(!f.Button("cmdKopieren")->isEnabled());
    }
}

void TestFrmModemdialog::filesItMustNotReadDoNoHarm_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("shown");  // "" for the file's text

    const QString unreadable =
        QStringLiteral("Die Datei LETZTERRUF.TXT kann nicht gelesen werden.");
    // Bytes that are not UTF-8 do not make the file unreadable. Each bad byte becomes one
    // replacement character: the single \xFC in the name gives one, \xFF\xFE gives two.
    QTest::newRow("not UTF-8") << "latin1"
                               << "Ruf an Anna M\uFFFDller\n   0.000  < \uFFFD\uFFFD\n";
    // The limit is inclusive: 1,048,576 bytes are still shown, and one more byte gives the message
    // instead.
    QTest::newRow("exactly 1 MiB") << "1MiB"
                                   << "";
    QTest::newRow("1 MiB and a byte") << "1MiB+1" << unreadable;
    QTest::newRow("a directory") << "directory" << unreadable;
    QTest::newRow("a FIFO no one writes to") << "fifo" << unreadable;
    QTest::newRow("another spelling") << "lower"
                                      << "";
}

void TestFrmModemdialog::filesItMustNotReadDoNoHarm() {
    QFETCH(QString, kind);
    QFETCH(QString, shown);
    Fixture f;
    const QString path = f.dir.File("LETZTERRUF.TXT");
    QByteArray bytes;
    if (kind == "latin1") {
        f.dir.Write("LETZTERRUF.TXT", "Ruf an Anna M\xFCller\n   0.000  < \xFF\xFE\n");
    } else if (kind.startsWith("1MiB")) {
        const QByteArray line = "   0.000  < RING\n";
        // The line is 17 bytes long, so 61,680 of them fit, making 1,048,560 bytes; the 16 left
        // over are filled with x to hit the limit exactly.
        while (bytes.size() + line.size() <= 1024 * 1024) {
            bytes += line;
        }
        bytes += QByteArray(1024 * 1024 - bytes.size(), 'x');
        if (kind == "1MiB+1") {
            bytes += 'x';
        }
        f.dir.Write("LETZTERRUF.TXT", bytes);
    } else if (kind == "directory") {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == "fifo") {
        // Opening a FIFO for reading normally blocks until someone opens it for writing. A window
        // that simply opened the path would hang here, so it has to notice the kind of file first.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else {
        // Only the lower-case name exists in the directory, so on a case-sensitive file system the
        // window has to find it by ignoring case.
        bytes = Trace;
        f.dir.Write("letzterruf.txt", bytes);
    }
    f.Open();
    QCOMPARE(f.Text()->toPlainText(), shown.isEmpty() ? QString::fromUtf8(bytes) : shown);
    // Copying is possible exactly when text from the file is shown; of the expected texts only the
    // error message begins with "Die Datei".
    QCOMPARE(f.Button("cmdKopieren")->isEnabled(), !shown.startsWith("Die Datei"));
}

void TestFrmModemdialog::closing_data() {
    QTest::addColumn<QString>("means");
    QTest::newRow("cmdSchließen") << "button";
    QTest::newRow("Alt+S") << "Alt+S";
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("Enter") << "Enter";
}

void TestFrmModemdialog::closing() {
    QFETCH(QString, means);
    Fixture f;
    f.dir.Write("LETZTERRUF.TXT", Trace);
    f.Open();
    if (means == "button") {
        QTest::mouseClick(f.Button("cmdSchließen"), Qt::LeftButton);
    } else if (means == "Alt+S") {
        QTest::keyClick(f.Text(), Qt::Key_S, Qt::AltModifier);
    } else if (means == "Esc") {
        QTest::keyClick(f.Text(), Qt::Key_Escape);
    } else {
        // Enter is sent to the text box, which has the focus after opening; being read-only it
        // must let the key through to close the window.
        QTest::keyClick(f.Text(), Qt::Key_Return);
    }
    // Closing has to delete the window and not just hide it, and that may happen a little later.
    QTRY_VERIFY(f.window.isNull());
    QCOMPARE(f.dir.Read("LETZTERRUF.TXT"), Trace);
}

void TestFrmModemdialog::help() {
    Fixture f;
    FakeHelp help;
    f.state.Adapters.Help = &help;
    const std::unique_ptr<QObject> handler = InstallHelpKeyFor(f.state);
    QVERIFY(handler != nullptr);
    f.Open();
    QTest::keyClick(f.Text(), Qt::Key_F1);
    f.Button("cmdKopieren")->setFocus();
    QTest::keyClick(f.Button("cmdKopieren"), Qt::Key_F1);
    QCOMPARE(help.Topics, QList<int>({HelpModemDialogue, HelpModemDialogue}));
    QCOMPARE(HelpModemDialogue, 1023);
    delete f.window;
    f.state.Adapters.Help = nullptr;
}

QTEST_MAIN(TestFrmModemdialog)
#include "tst_frmmodemdialog.moc"
