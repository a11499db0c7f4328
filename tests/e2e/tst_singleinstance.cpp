// SPDX-License-Identifier: GPL-3.0-or-later
// One copy per user: a second start of the real binary, with or without a command line, sends
// nothing, says so and brings the first copy's main window to the front.

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "common/programstate.h"
#include "platform/singleinstance.h"
#include "shell/hauptform.h"
#include "shell/program.h"
#include "shell/windows.h"
#include "storage/recipients.h"
#include "storage/settings.h"
#include "support/foreignuser.h"
#include "support/modemsim.h"
#include "support/process.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

// The offscreen platform lets the copy show its main window on a machine without a display. The
// `runtime` passed here decides where copies look for each other, so two starts only meet when
// they are given the same folder.
QProcessEnvironment Headless(const QString& home, const QString& runtime) {
    QProcessEnvironment env = ProgramEnvironment(home, runtime);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

// Blocks until the second copy ends, 30 s at most, so it suits the tests whose first copy is a
// process of its own. firstComesToTheFront has to start its second copy differently, because there
// this process is the one that must answer.
Finished StartSecond(const QProcessEnvironment& env, const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(RUFBLITZ_BINARY), args);
    return WaitForEnd(p, 30000);
}

// Compared with the whole of standard error, newline included, so one extra line of output fails
// the test.
const QString AlreadyRunning = QStringLiteral("Rufblitz: Das Programm ist bereits gestartet\n");

// Standard error without Qt's own notes on the runtime directory: QGuiApplication looks there
// itself (for a sandbox) before the program runs, and says so when XDG_RUNTIME_DIR is unset.
QString WithoutQtRuntimeNotes(const QString& err) {
    // split keeps the empty piece after the last newline, so join puts that newline back:
    // "QStandardPaths: x\nA\n" becomes three pieces, loses the first and comes out as "A\n".
    QStringList lines = err.split('\n');
    lines.removeIf([](const QString& line) { return line.startsWith("QStandardPaths: "); });
    return lines.join('\n');
}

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
        // The socket file shows that the first copy holds the claim. Without this wait a second
        // start could win the race, become the first copy itself and never exit with status 2.
        QVERIFY(WaitFor([&] { return QFileInfo::exists(runtime.filePath("rufblitz.instance")); },
                        15000));

        // A stored name, a bare number with a message, and no arguments at all: each must be
        // turned away alike.
        for (const QStringList& args :
             {QStringList{"/Meier"}, QStringList{"/#R:7654321M:1"}, QStringList()}) {
            const Finished s = StartSecond(env, args);
            QCOMPARE(s.status, 2);
            QCOMPARE(s.out, QString());
            QCOMPARE(s.err, AlreadyRunning);
        }
        // The first copy was given nothing to send, so even a single command here would have come
        // from a refused start.
        QCOMPARE(sim.Commands(), QStringList());
        QCOMPARE(first.state(), QProcess::Running);
        first.terminate();
        QVERIFY(first.waitForFinished(10000));
    }

    void withoutSessionOneCopyPerUser_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("inHome");  // false: in the temp directory
        QTest::newRow("nothing there yet") << "none" << false;
        QTest::newRow("another user's server at the shared name") << "old foreign socket" << false;
        QTest::newRow("another user's file at the temp name") << "foreign file" << true;
        QTest::newRow("another user's folder at the temp name, a copy inside")
            << "foreign dir" << true;
    }

    // No session (no XDG_RUNTIME_DIR), as under cron or ssh: the copies meet in a folder of
    // the user's own, whatever another user left in the shared temp directory.
    void withoutSessionOneCopyPerUser() {
        QFETCH(QString, setup);
        QFETCH(bool, inHome);
        // Rows that need files owned by somebody else are skipped where the test cannot make them;
        // the "none" row runs everywhere.
        if (setup != "none" && !WhyNoOtherUser().isEmpty()) {
            QSKIP(qPrintable(WhyNoOtherUser()));
        }
        TempProgramDir home;
        QTemporaryDir base;
        QVERIFY(QDir(base.path()).mkpath("tmp") && QDir(base.path()).mkpath("home"));
        const QString temp = base.filePath("tmp");
        // Qt falls back to this name, "runtime-" plus the user name in the temp directory, when
        // XDG_RUNTIME_DIR is unset.
        const QString fallback = temp + "/runtime-" + OwnUserName();
        ModemSim sim({"--dial-delay", "50"});
        QVERIFY(sim.Start());
        sim.WriteIni(home.Path(), 2, "[Modem]\r\nInitstring=ATDP\r\nPauseRuf=0\r\n");
        AddRecipient(home.File(RecipientBookFileName), "Meier", "1234567", "112");
        QProcessEnvironment env = Headless(home.Path(), QString());
        env.remove("XDG_RUNTIME_DIR");
        // With this unset the cache folder follows HOME, which gives the home/.cache path expected
        // below. TMPDIR and HOME both point into `base`, so the user's real folders stay out of
        // the test.
        env.remove("XDG_CACHE_HOME");
        env.insert("TMPDIR", temp);
        env.insert("HOME", base.filePath("home"));

        // Declared outside the branches so that the foreign server keeps listening until the test
        // ends, through every start below.
        std::unique_ptr<OtherUsersServer> theirs;
        if (setup == "old foreign socket") {
            theirs = std::make_unique<OtherUsersServer>(
                temp + QStringLiteral("/rufblitz-%1.instance").arg(::getuid()));
            QVERIFY(theirs->IsListening());
        } else if (setup == "foreign file") {
            QVERIFY(MakeFile(fallback));
            QVERIFY(GiveToOtherUser(fallback));
        } else if (setup == "foreign dir") {
            // This leaves a real directory with a live socket of the expected name inside. Neither
            // the folder's existence nor a successful connection tells it from our own; its owner
            // does.
            QVERIFY(QDir().mkdir(fallback));
            theirs = std::make_unique<OtherUsersServer>(fallback + "/rufblitz.instance");
            QVERIFY(theirs->IsListening());
            QVERIFY(GiveToOtherUser(fallback));
        }
        const QString dir = inHome ? base.filePath("home/.cache/rufblitz") : fallback;

        QProcess first;
        first.setProcessEnvironment(env);
        first.start(QStringLiteral(RUFBLITZ_BINARY), QStringList());
        QVERIFY(first.waitForStarted());
        // The folder may not exist before the first copy has claimed, so its owner and mode can
        // only be checked after this wait.
        QVERIFY(WaitFor([&] { return QFileInfo::exists(dir + "/rufblitz.instance"); }, 15000));
        struct stat st {};
        // lstat does not follow a symbolic link, so a link at this name fails the directory check
        // even if it leads to a proper folder.
        QCOMPARE(::lstat(QFile::encodeName(dir).constData(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(st.st_uid, ::geteuid());
        // The mask keeps the setuid, setgid and sticky bits as well, so the mode must be exactly
        // 0700.
        QCOMPARE(st.st_mode & 07777, mode_t(0700));

        for (const QStringList& args : {QStringList{"/Meier"}, QStringList()}) {
            const Finished s = StartSecond(env, args);
            QCOMPARE(s.status, 2);
            QCOMPARE(s.out, QString());
            QCOMPARE(WithoutQtRuntimeNotes(s.err), AlreadyRunning);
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
        state.Paths.ProgramDirectory = home.Path();
        AddRecipient(state.Paths.BookPath(), "Meier", "1234567", "112");
        SingleInstance instance;
        QVERIFY(instance.Claim());
        Hauptform main(state);
        connect(&instance, &SingleInstance::ActivationRequested, &main,
                [&main] { BringToFront(&main); });
        main.Load();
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
        QVERIFY(!QFile::exists(state.Paths.LogPath()));
    }
};

// A full QApplication is needed because firstComesToTheFront shows and activates widgets in this
// process.
QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
