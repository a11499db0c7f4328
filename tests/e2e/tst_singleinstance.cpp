// One copy per user: a second start of the real binary, with or without a command line, sends
// nothing, says so and brings the first copy's main window to the front.

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "common/programstate.h"
#include "platform/singleinstance.h"
#include "shell/start.h"
#include "shell/startup.h"
#include "storage/recipients.h"
#include "storage/settings.h"
#include "support/modemsim.h"
#include "support/process.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

QProcessEnvironment Headless(const QString& home, const QString& runtime) {
    QProcessEnvironment env = ProgramEnvironment(home, runtime);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

Finished StartSecond(const QProcessEnvironment& env, const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(RUFBLITZ_BINARY), args);
    return WaitForEnd(p, 30000);
}

const QString AlreadyRunning = QStringLiteral("Rufblitz: Das Programm ist bereits gestartet\n");

}  // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

  private slots:
    void secondProcessSendsNothing() {
        TempProgramDir home;
        QTemporaryDir runtime;
        ModemSim sim({"--dial-delay", "50"});
        QVERIFY(sim.Start());
        sim.WriteIni(home.Path(), 2, "[Modem]\r\nInitstring=ATDP\r\nPauseRuf=0\r\n");
        AddRecipient(home.File(RecipientBookFileName), "Meier", "1234567", "112");
        const QProcessEnvironment env = Headless(home.Path(), runtime.path());

        // The first copy shows its main window (offscreen) and waits.
        QProcess first;
        first.setProcessEnvironment(env);
        first.start(QStringLiteral(RUFBLITZ_BINARY), QStringList());
        QVERIFY(first.waitForStarted());
        QVERIFY(WaitFor([&] { return QFileInfo::exists(runtime.filePath("rufblitz.instance")); },
                        15000));

        for (const QStringList& args :
             {QStringList{"/Meier"}, QStringList{"/#R:7654321M:1"}, QStringList()}) {
            const Finished s = StartSecond(env, args);
            QCOMPARE(s.status, 2);
            QCOMPARE(s.out, QString());
            QCOMPARE(s.err, AlreadyRunning);
        }
        QCOMPARE(sim.Commands(), QStringList());
        QCOMPARE(first.state(), QProcess::Running);
        first.terminate();
        QVERIFY(first.waitForFinished(10000));
    }

    void firstComesToTheFront() {
        // This process is the first copy, wired as the program wires its main window.
        QTemporaryDir runtime;
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        TempProgramDir home;
        ProgramState state;
        state.ProgramDirectory = home.Path();
        AddRecipient(state.BookPath(), "Meier", "1234567", "112");
        SingleInstance instance;
        QVERIFY(instance.Claim());
        Hauptform main(state);
        connect(&instance, &SingleInstance::ActivationRequested, &main,
                [&main] { BringToFront(&main); });
        QVERIFY(main.Load(QString()));
        QVERIFY(QTest::qWaitForWindowActive(&main));

        QWidget other;
        other.setWindowTitle("anderes Fenster");
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QCOMPARE(QApplication::activeWindow(), &other);

        // The second start runs while this process keeps answering.
        QProcess second;
        second.setProcessEnvironment(Headless(home.Path(), runtime.path()));
        second.start(QStringLiteral(RUFBLITZ_BINARY), {"/Meier"});
        QVERIFY(WaitFor([&] { return second.state() == QProcess::NotRunning; }, 30000));
        QCOMPARE(second.exitCode(), 2);
        QCOMPARE(QString::fromUtf8(second.readAllStandardError()), AlreadyRunning);
        QVERIFY(WaitFor([&] { return QApplication::activeWindow() == &main; }, 5000));
        QVERIFY(!QFile::exists(state.LogPath()));
    }
};

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
