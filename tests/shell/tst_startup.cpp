// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's start as the user meets it: the program's own start (RunWithWindows, the
// window module's entry) on an offscreen screen, each message box seen and answered as it comes.
// The test makes no application of its own; the program makes it, once per start.

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "shell/windows.h"
#include "storage/log.h"
#include "storage/settings.h"
#include "support/foreignuser.h"
#include "support/permissions.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

// What a start showed: its message boxes, in order, and whether the main window came up.
struct Seen {
    QStringList texts;
    QList<QMessageBox::Icon> icons;
    bool boxOverMainWindow = false;
    bool mainWindow = false;
    bool timedOut = false;
};

Seen* watching = nullptr;

QWidget* MainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "Hauptform" && w->isVisible()) {
            return w;
        }
    }
    return nullptr;
}

// Runs in every application the program makes: answers each box with OK and closes the main
// window once it is up, so that the start returns.
void WatchTheStart() {
    static QElapsedTimer clock;
    clock.start();
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        if (watching == nullptr) {
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // Once the main window is closing, only its question to end is left.
            if (!watching->mainWindow) {
                watching->texts << box->text();
                watching->icons << box->icon();
                watching->boxOverMainWindow =
                    watching->boxOverMainWindow || MainWindow() != nullptr;
            }
            QAbstractButton* answer = box->button(QMessageBox::Ok);
            box->button(answer != nullptr ? QMessageBox::Ok : QMessageBox::Yes)->click();
            return;
        }
        if (QWidget* main = MainWindow(); main != nullptr && !watching->mainWindow) {
            watching->mainWindow = true;
            // Later, so that this watch goes on while the window asks its question.
            QTimer::singleShot(0, main, &QWidget::close);
        }
        if (clock.elapsed() > 30000) {
            watching->timedOut = true;
            timer->stop();
            QApplication::closeAllWindows();
            QCoreApplication::exit(99);
        }
    });
    timer->start(20);
}

// The program started without arguments on `home`: its exit status; what it showed in `seen`.
int StartMainWindow(const QString& home, Seen& seen) {
    static bool added = false;
    if (!added) {
        qAddPreRoutine(WatchTheStart);
        added = true;
    }
    const QTemporaryDir runtime;
    qputenv("RUFBLITZ_HOME", QFile::encodeName(home));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    qputenv("DISPLAY", ":rufblitz-test");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    watching = &seen;
    char name[] = "rufblitz";
    char* argv[] = {name, nullptr};
    const int status = RunWithWindows(1, argv);
    watching = nullptr;
    return status;
}

}  // namespace

class StartUpTest : public QObject {
    Q_OBJECT

  private slots:
    void unreadableSettingsEndTheStart();
    void otherUsersLinkIsToldAndLeftAlone();
};

// Settings that are there but cannot be read: one box that names the file and why, and no main
// window, whose dialogs would page with defaults and save them over the file.
void StartUpTest::unreadableSettingsEndTheStart() {
    TempProgramDir home;
    const QString ini = home.File(SettingsFileName);
    const QByteArray settings =
        "[Modem]\r\nPort=3\r\n[Ports]\r\nCOM3=/dev/ttyUSB7\r\n[Notizen]\r\n" +
        QByteArray(1024 * 1024, ';') + "\r\n";
    home.Write(SettingsFileName, settings);

    Seen seen;
    QCOMPARE(StartMainWindow(home.Path(), seen), 2);
    QVERIFY(!seen.timedOut);
    QCOMPARE(seen.texts,
             QStringList{"Die Einstellungen in " + ini +
                         " können nicht gelesen werden: die Datei ist größer als 1024 KB. Es "
                         "wird nichts gesendet; prüfen Sie die Datei und starten Sie Rufblitz "
                         "noch einmal."});
    QVERIFY(!seen.mainWindow);
    QCOMPARE(home.Read(SettingsFileName), settings);
    QCOMPARE(QDir(home.Path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{SettingsFileName});
}

// Another user's link at the log: the box says so before the main window, which then comes up;
// whatever the link leads to is neither read nor written.
void StartUpTest::otherUsersLinkIsToldAndLeftAlone() {
    if (!WhyNoOtherUser().isEmpty()) {
        QSKIP(qPrintable(WhyNoOtherUser()));
    }
    TempProgramDir home;
    TempProgramDir elsewhere;
    elsewhere.Write("privat.txt", "geheim");
    const QString log = home.File(LogFileName);
    QVERIFY(QFile::link(elsewhere.File("privat.txt"), log));
    QVERIFY(GiveToOtherUser(log));

    Seen seen;
    QCOMPARE(StartMainWindow(home.Path(), seen), 0);
    QVERIFY(!seen.timedOut);
    QCOMPARE(seen.texts, QStringList{"Die Logdatei " + log +
                                     " wird weder gelesen noch geschrieben: die Datei ist ein "
                                     "symbolischer Link des Benutzers nobody, und Rufblitz "
                                     "folgt keinem Link eines anderen Benutzers."});
    QCOMPARE(seen.icons, QList<QMessageBox::Icon>{QMessageBox::Critical});
    QVERIFY(!seen.boxOverMainWindow);
    QVERIFY(seen.mainWindow);
    QVERIFY(QFileInfo(log).isSymLink());
    QCOMPARE(elsewhere.Read("privat.txt"), QByteArray("geheim"));
}

QTEST_APPLESS_MAIN(StartUpTest)
#include "tst_startup.moc"
