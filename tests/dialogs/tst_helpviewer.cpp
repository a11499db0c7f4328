// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QTextBrowser>

#include "dialogs/helpviewer.h"
#include "support/dialogsupport.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {
const QString kHelpFile = QStringLiteral(RUFBLITZ_SOURCE_DIR "/help/RUFBLITZ.HLP");
}

class HelpViewerTest : public QObject {
    Q_OBJECT

  private slots:
    void showsTopicsContentsAndSearch() {
        HelpViewer help;
        help.SetHelpFile(kHelpFile);
        help.ShowTopic(1009, nullptr);
        QWidget* window = help.Window();
        QVERIFY(window != nullptr && window->isVisible());
        auto* text = window->findChild<QTextBrowser*>("txtThema");
        QVERIFY(text->toPlainText().contains("Nachricht eingeben"));
        QVERIFY(text->toPlainText().contains("höchstens 15 Zeichen"));

        help.ShowTopic(4711, nullptr);  // no such topic: the contents say so
        QVERIFY(text->toPlainText().contains("Zu diesem Thema gibt es keine Hilfe."));
        QVERIFY(text->toPlainText().contains("Ruf senden"));

        help.ShowSearch(nullptr);
        auto* search = window->findChild<QLineEdit*>("txtSuchen");
        auto* list = window->findChild<QListWidget*>("lstThemen");
        QVERIFY(search->hasFocus() || !window->isActiveWindow());
        QTest::keyClicks(search, "passwort");
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QString("Empfänger umbuchen"));

        help.Quit();
        QVERIFY(WaitFor([&] { return help.Window() == nullptr; }, 2000));
    }

    // The topic list shows every title whole, however large the desktop's scale makes the
    // font: the window keeps the list as wide as its longest title.
    void topicTitlesAreWhole() {
        HelpViewer help;
        help.SetHelpFile(kHelpFile);
        help.ShowContents(nullptr);
        auto* list = help.Window()->findChild<QListWidget*>("lstThemen");
        QVERIFY(QTest::qWaitForWindowExposed(help.Window()));
        QVERIFY(list->count() > 10);
        for (int row = 0; row < list->count(); ++row) {
            const QRect place = list->visualItemRect(list->item(row));
            QVERIFY2(
                place.width() >= list->fontMetrics().horizontalAdvance(list->item(row)->text()),
                qPrintable(list->item(row)->text()));
            QVERIFY2(place.right() < list->viewport()->width(),
                     qPrintable(list->item(row)->text()));
        }
    }

    // Esc closes the help window from each of its parts.
    void escapeCloses_data() {
        QTest::addColumn<QString>("element");
        QTest::newRow("search box") << "txtSuchen";
        QTest::newRow("topic list") << "lstThemen";
        QTest::newRow("topic text") << "txtThema";
        QTest::newRow("contents button") << "cmdInhalt";
    }
    void escapeCloses() {
        QFETCH(QString, element);
        HelpViewer help;
        help.SetHelpFile(kHelpFile);
        help.ShowTopic(1009, nullptr);
        QPointer<QWidget> window = help.Window();
        QVERIFY(window != nullptr);
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto* part = window->findChild<QWidget*>(element);
        QVERIFY(part != nullptr);
        part->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), part);
        QTest::keyClick(part, Qt::Key_Escape);
        QVERIFY(WaitFor([&] { return window == nullptr; }, 2000));
        QVERIFY(help.Window() == nullptr);
    }

    void missingFileIsToldNotCrashed() {
        MessageBoxAnswerer boxes;
        boxes.Answer(QMessageBox::Ok);
        HelpViewer help;
        help.SetHelpFile("/nonexistent/RUFBLITZ.HLP");
        help.ShowTopic(1, nullptr);
        QCOMPARE(boxes.Texts().size(), 1);
        QVERIFY(boxes.Texts().first().startsWith("Die Hilfedatei konnte nicht geöffnet werden"));
        QVERIFY(help.Window() == nullptr);
    }
};

QTEST_MAIN(HelpViewerTest)
#include "tst_helpviewer.moc"
