// SPDX-License-Identifier: GPL-3.0-or-later
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "platform/singleinstance.h"
#include "support/foreignuser.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

// Uses lstat, so a symlink is reported as itself and not as its target. A failed call gives mode
// 0, which is no file type, so S_ISDIR and S_ISSOCK are false for a missing path.
struct stat Lstat(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        st.st_mode = 0;
    }
    return st;
}

// A real directory of ours that nobody else may enter.
bool IsPrivateDirectory(const QString& path) {
    const struct stat st = Lstat(path);
    // The mask keeps the setuid, setgid and sticky bits in the comparison, so 0755 fails, and so
    // does 01700.
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
}

// No session: no XDG_RUNTIME_DIR, a temp directory and a home of the test's own.
class NoSession {
  public:
    NoSession() {
        // Both folders must exist before TMPDIR and HOME point at them.
        QDir(base_.path()).mkpath("tmp");
        QDir(base_.path()).mkpath("home");
        // qgetenv gives a null array for an unset variable and an empty one for a variable set to
        // nothing; the destructor relies on that difference to unset the first and restore the
        // second.
        saved_ = {{"XDG_RUNTIME_DIR", qgetenv("XDG_RUNTIME_DIR")},
                  {"XDG_CACHE_HOME", qgetenv("XDG_CACHE_HOME")},
                  {"TMPDIR", qgetenv("TMPDIR")},
                  {"HOME", qgetenv("HOME")}};
        qunsetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_CACHE_HOME");
        qputenv("TMPDIR", QFile::encodeName(Temp()));
        qputenv("HOME", QFile::encodeName(Home()));
    }
    // The body runs before the members go, so the environment no longer names base_ when that
    // directory is removed.
    ~NoSession() {
        for (const auto& [name, value] : saved_) {
            if (value.isNull()) {
                qunsetenv(name);
            } else {
                qputenv(name, value);
            }
        }
    }
    QString Temp() const { return base_.filePath("tmp"); }
    QString Home() const { return base_.filePath("home"); }
    QString Base() const { return base_.path(); }
    // Where a copy goes without a session, and where it goes when that place is not its own.
    QString RuntimeFallback() const { return Temp() + "/runtime-" + OwnUserName(); }
    // With XDG_CACHE_HOME unset, .cache under HOME is the standard cache place, which is why the
    // constructor clears that variable too.
    QString HomeFallback() const { return Home() + "/.cache/rufblitz"; }
    // The name earlier versions used, shared by everybody in the temp directory.
    QString OldSharedName() const {
        return Temp() + QStringLiteral("/rufblitz-%1.instance").arg(::getuid());
    }

  private:
    QTemporaryDir base_;
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

}  // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { RecordWarnings(); }
    // Qt Test runs this before each test and each data row. Taking the warnings here leaves
    // cleanup() with those of the current run only.
    void init() {
        TakeWarnings();
        // A new directory every time, so no socket or lock of an earlier test can decide the next
        // one.
        runtime_ = std::make_unique<QTemporaryDir>();
        qputenv("XDG_RUNTIME_DIR", runtime_->path().toLocal8Bit());
    }
    void cleanup() {
        // Not even Qt's note about a missing XDG_RUNTIME_DIR.
        QCOMPARE(TakeWarnings().join("\n"), QString());
    }

    void secondCopyAsksTheFirstToComeForward() {
        SingleInstance first;
        QVERIFY(first.Claim());
        QSignalSpy activated(&first, &SingleInstance::ActivationRequested);
        SingleInstance second;
        QVERIFY(!second.Claim());
        // wait() counts only signals that arrive while it runs. If the activation was delivered
        // during second.Claim(), wait() runs out its 2 s and returns false, and the count of 1
        // settles it.
        QVERIFY(activated.wait(2000) || activated.count() == 1);
        QCOMPARE(activated.count(), 1);
        // Only the owner may reach the socket.
        const QFileInfo socket(SingleInstance::SocketPath());
        QVERIFY(socket.exists());
        QCOMPARE(socket.path(), runtime_->path());
        // Mode 0600 passes this, while 0620 fails through WriteGroup. Execute bits are not looked
        // at.
        QCOMPARE(socket.permissions() &
                     (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
    }

    void leftoverFromADeadCopyIsTakenOver() {
        {
            // A socket file whose server is gone, as a crash leaves it.
            QLocalServer dead;
            dead.setSocketOptions(QLocalServer::UserAccessOption);
            QVERIFY(dead.listen(SingleInstance::SocketPath()));
            dead.close();
            // Closing the server can remove its socket file. An empty ordinary file then takes its
            // place, so Claim() finds something at the path either way.
            QFile stale(SingleInstance::SocketPath());
            if (!stale.exists()) {
                QVERIFY(stale.open(QIODevice::WriteOnly));
            }
        }
        SingleInstance copy;
        QVERIFY(copy.Claim());
        // Being refused here shows that the takeover left a copy that really answers, not just a
        // cleared path.
        SingleInstance next;
        QVERIFY(!next.Claim());
    }

    void somethingElseOnTheSocketIsIgnored() {
        SingleInstance first;
        QVERIFY(first.Claim());
        QSignalSpy activated(&first, &SingleInstance::ActivationRequested);
        QLocalSocket stranger;
        stranger.connectToServer(SingleInstance::SocketPath());
        QVERIFY(stranger.waitForConnected(1000));
        stranger.write("raise everything\n");
        stranger.waitForBytesWritten(1000);
        // A signal that must not come cannot be waited for, so the event loop runs for a while to
        // let the first copy read the line and react.
        QTest::qWait(200);
        QCOMPARE(activated.count(), 0);
    }

    // A later start hands its request to a copy that takes it and reads the answer line by
    // line; a copy with windows takes nothing and is not asked to the front by it; without a
    // copy, or with another user's server there, there is nobody to hand to.
    void handOver_data() {
        QTest::addColumn<QString>("running");
        QTest::addColumn<bool>("taken");
        QTest::newRow("a copy that takes it") << "gateway" << true;
        QTest::newRow("a copy with windows") << "windows" << false;
        QTest::newRow("no copy") << "none" << false;
        QTest::newRow("another user's server") << "foreign" << false;
    }
    void handOver() {
        QFETCH(QString, running);
        QFETCH(bool, taken);
        SingleInstance first;
        std::unique_ptr<OtherUsersServer> theirs;
        if (running == "foreign") {
            if (!WhyNoOtherUser().isEmpty()) {
                QSKIP(qPrintable(WhyNoOtherUser()));
            }
            theirs = std::make_unique<OtherUsersServer>(SingleInstance::SocketPath());
            QVERIFY(theirs->IsListening());
        } else if (running != "none") {
            QVERIFY(first.Claim());
        }
        QByteArray received;
        if (running == "gateway") {
            first.AcceptHandOvers([&](HandOverRequest* request) {
                received = request->Request();
                request->Send("eins");
                request->Send("zwei");
                request->Close();
            });
        }
        QSignalSpy activated(&first, &SingleInstance::ActivationRequested);
        // The later start blocks while it waits, as it does in a process of its own.
        bool opened = false;
        QList<QByteArray> lines;
        QThread* start = QThread::create([&] {
            const std::unique_ptr<HandOverLink> link = HandOverLink::Open();
            opened = link != nullptr;
            if (link && link->Send(QByteArray("Seiten\nund mehr"))) {
                while (const std::optional<QByteArray> line = link->NextLine()) {
                    lines << *line;
                }
            }
        });
        start->start();
        QVERIFY(WaitFor([&] { return start->isFinished(); }, 15000));
        delete start;
        QCOMPARE(opened, taken);
        if (taken) {
            QCOMPARE(received, QByteArray("Seiten\nund mehr"));
            QCOMPARE(lines, QList<QByteArray>({"eins", "zwei"}));
        }
        QTest::qWait(50);
        QCOMPARE(activated.count(), 0);
    }

    // A start that goes before its answer is complete is noticed; one that sends more than any
    // request is cut off.
    void handOverEnds() {
        SingleInstance first;
        QVERIFY(first.Claim());
        int requests = 0;
        int gone = 0;
        QByteArray received;
        first.AcceptHandOvers([&](HandOverRequest* request) {
            ++requests;
            received = request->Request();
            QObject::connect(request, &HandOverRequest::Gone, [&] { ++gone; });
        });
        QThread* leaving = QThread::create([] {
            const std::unique_ptr<HandOverLink> link = HandOverLink::Open();
            if (link) {
                link->Send("eine Seite");
            }
        });
        leaving->start();
        QVERIFY(WaitFor([&] { return gone == 1; }));
        QVERIFY(leaving->wait(5000));
        delete leaving;
        QCOMPARE(received, QByteArray("eine Seite"));

        bool cutOff = false;
        QThread* flood = QThread::create([&] {
            const std::unique_ptr<HandOverLink> link = HandOverLink::Open();
            cutOff = link && (!link->Send(QByteArray(HandOverLink::MaxRequestBytes + 1, 'x')) ||
                              !link->NextLine());
        });
        flood->start();
        QVERIFY(WaitFor([&] { return flood->isFinished(); }, 15000));
        delete flood;
        QVERIFY(cutOff);
        QCOMPARE(requests, 1);
    }

    // Qt Test pairs these by name: the slot ending in _data supplies the rows for the slot without
    // the ending.
    void runtimeDirectoryMustBeOurs_data();
    void runtimeDirectoryMustBeOurs();
    void withoutSessionAPlaceOfOurOwn_data();
    void withoutSessionAPlaceOfOurOwn();
    void foreignThingsInsideAreNotTrusted_data();
    void foreignThingsInsideAreNotTrusted();
    void waitingStartsAreServedInTheOrderTheyCame();
    void waitingGivesUpWhenItsTimeIsOver();
    void aWaiterThatDiedHoldsNobodyUp();

  private:
    std::unique_ptr<QTemporaryDir> runtime_;
};

namespace {

// Starts worker_instance processes that share one runtime directory and one log.
class Starts {
  public:
    Starts() {
        // Only the workers get the changed XDG_RUNTIME_DIR; this process keeps its own. The log
        // lies in the same directory, under a name that WaitingStarts() does not match.
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("XDG_RUNTIME_DIR", dir_.path());
        log_ = QDir(dir_.path()).filePath("starts.log");
    }
    // Each worker is killed and waited for before dir_ is removed, so none still runs in a
    // directory that is being deleted.
    ~Starts() {
        for (auto& p : processes_) {
            p->kill();
            p->waitForFinished();
        }
    }
    // The reference stays good after later calls: when the vector grows it moves the unique_ptrs,
    // not the QProcess objects. The tests pass -1 as waitMs for a start that does not wait.
    QProcess& Start(const QString& tag, int waitMs, int holdMs) {
        auto& p = processes_.emplace_back(std::make_unique<QProcess>());
        p->setProcessEnvironment(env_);
        p->start(QDir(QCoreApplication::applicationDirPath()).filePath("worker_instance"),
                 {log_, tag, QString::number(waitMs), QString::number(holdMs)});
        // This tells only that the process runs, not that it has claimed or queued. Tests wait for
        // that through WaitFor() or WaitingStarts().
        p->waitForStarted();
        return *p;
    }
    // Waits until the log holds `line`.
    bool WaitFor(const QString& line, int ms = 10000) {
        // Reads the log afresh at each poll and matches whole lines, so a partly written one does
        // not count. Returns false once ms has passed.
        return QTest::qWaitFor([&] { return Log().contains(line); }, ms);
    }
    // The places taken in the queue of waiting starts.
    qsizetype WaitingStarts() const {
        // QDir::System brings in entries that are not regular files, such as sockets.
        return QDir(dir_.path()).entryList({"rufblitz.wait-*"}, QDir::Files | QDir::System).size();
    }
    QStringList Log() const {
        // A log that nobody has written yet reads as empty, so polling can begin before the file
        // exists. Skipping empty parts drops the piece after the last newline: "A claimed\nB
        // claimed\n" gives two entries.
        QFile f(log_);
        if (!f.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

  private:
    QTemporaryDir dir_;
    QString log_;
    QProcessEnvironment env_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

}  // namespace

// Alerts that arrive together: each waits its turn, in the order of the starts, and the copy
// that runs is never asked to the front by them.
void SingleInstanceTest::waitingStartsAreServedInTheOrderTheyCame() {
    Starts starts;
    // Holds for 60 s, so that it is the kill below that frees the place.
    QProcess& first = starts.Start("first", -1, 60000);
    QVERIFY(starts.WaitFor("first claimed"));
    std::vector<QProcess*> waiting;
    for (const char* tag : {"A", "B", "C"}) {
        waiting.push_back(&starts.Start(tag, 60000, 100));
        // The next one comes once this one has its place in the queue.
        const qsizetype placed = qsizetype(waiting.size());
        // The count must reach 1, then 2, then 3. Without this step the speed of process start-up
        // would decide the order in the queue.
        QVERIFY(QTest::qWaitFor([&] { return starts.WaitingStarts() == placed; }, 10000));
    }
    // The first copy ends as a killed one does, leaving its socket behind.
    first.kill();
    for (QProcess* p : waiting) {
        QVERIFY(p->waitForFinished(20000));
        QCOMPARE(p->exitCode(), 0);
    }
    // The whole log is compared, so an extra "first activated" fails it just as a wrong order
    // does.
    QCOMPARE(starts.Log(), (QStringList{"first claimed", "A claimed", "B claimed", "C claimed"}));
}

void SingleInstanceTest::waitingGivesUpWhenItsTimeIsOver() {
    Starts starts;
    QProcess& first = starts.Start("first", -1, 60000);
    QVERIFY(starts.WaitFor("first claimed"));
    QProcess& late = starts.Start("late", 300, 0);
    QVERIFY(late.waitForFinished(10000));
    // The tests here expect exit code 0 from a start that claimed, 2 from one refused at once and
    // 3 from one whose wait ran out.
    QCOMPARE(late.exitCode(), 3);
    // Without waiting, a second start still gives up at once and asks the first to the front.
    QProcess& plain = starts.Start("plain", -1, 0);
    QVERIFY(plain.waitForFinished(10000));
    QCOMPARE(plain.exitCode(), 2);
    QVERIFY(starts.WaitFor("first activated"));
    QCOMPARE(first.state(), QProcess::Running);
    // The waiting start never asked the first to the front; the plain one did, once.
    QCOMPARE(starts.Log().mid(0, 2), (QStringList{"first claimed", "late gave up"}));
    QCOMPARE(starts.Log().count("first activated"), 1);
}

void SingleInstanceTest::aWaiterThatDiedHoldsNobodyUp() {
    Starts starts;
    // Ends by itself after 1.5 s, while the later starts may wait 20 s, so the place comes free
    // well within their time.
    starts.Start("first", -1, 1500);
    QVERIFY(starts.WaitFor("first claimed"));
    QProcess& dead = starts.Start("dead", 20000, 0);
    QVERIFY(QTest::qWaitFor([&] { return starts.WaitingStarts() == 1; }, 10000));
    dead.kill();
    // The dead waiter must be gone before the next one starts; otherwise the two could queue as
    // live processes.
    dead.waitForFinished();
    QProcess& next = starts.Start("next", 20000, 0);
    QVERIFY(next.waitForFinished(20000));
    QCOMPARE(next.exitCode(), 0);
    QCOMPARE(starts.Log(), (QStringList{"first claimed", "next claimed"}));
}

// "used" tells whether the socket belongs in XDG_RUNTIME_DIR itself or in the fallback folder
// under the temp directory.
void SingleInstanceTest::runtimeDirectoryMustBeOurs_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("used");
    QTest::newRow("ours") << "own" << true;
    QTest::newRow("a file") << "file" << false;
    QTest::newRow("missing") << "missing" << false;
    QTest::newRow("another user's") << "foreign" << false;
}

void SingleInstanceTest::runtimeDirectoryMustBeOurs() {
    QFETCH(QString, what);
    QFETCH(bool, used);
    // Must come before XDG_RUNTIME_DIR is set below, since it clears that variable. It also moves
    // TMPDIR, so the fallback lands in a directory of this test.
    NoSession session;
    QString runtime = session.Base() + "/run";
    if (what == "foreign" && !WhyNoOtherUser().isEmpty()) {
        // Without root the root directory is another user's, and one we may not write to.
        runtime = "/";
        if (Lstat(runtime).st_uid == ::geteuid()) {
            QSKIP(qPrintable(WhyNoOtherUser()));
        }
    } else if (what == "own" || what == "foreign") {
        QVERIFY(QDir().mkdir(runtime));
    } else if (what == "file") {
        QVERIFY(MakeFile(runtime));
    }
    if (what == "foreign" && WhyNoOtherUser().isEmpty()) {
        // Open to everybody, so a failing write cannot be what rules the folder out; its owner has
        // to be.
        QVERIFY(::chmod(QFile::encodeName(runtime).constData(), 0777) == 0);
        QVERIFY(GiveToOtherUser(runtime));
    }
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

    SingleInstance first;
    QVERIFY(first.Claim());
    const QString socket = SingleInstance::SocketPath();
    QCOMPARE(QFileInfo(socket).path(), used ? runtime : session.RuntimeFallback());
    QCOMPARE(Lstat(socket).st_uid, ::geteuid());
    SingleInstance second;
    QVERIFY(!second.Claim());
}

// The last two rows expect the temp folder: what lies at the old shared name must not drive the
// copy into the home directory.
void SingleInstanceTest::withoutSessionAPlaceOfOurOwn_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("otherUser");
    QTest::addColumn<bool>("inHome");  // false: in the temp directory

    QTest::newRow("nothing there yet") << "none" << false << false;
    // The test asks for a private directory afterwards, so this row passes only if Claim() narrows
    // 0755 to 0700.
    QTest::newRow("ours, open to all") << "own 0755" << false << false;
    QTest::newRow("a symlink to a folder of ours") << "symlink" << false << true;
    QTest::newRow("a file of ours") << "own file" << false << true;
    QTest::newRow("another user's folder, a copy inside") << "foreign dir" << true << true;
    QTest::newRow("another user's server there") << "foreign socket" << true << true;
    QTest::newRow("another user's file there") << "foreign file" << true << true;
    QTest::newRow("another user's server at the shared name")
        << "old foreign socket" << true << false;
    QTest::newRow("another user's file at the shared name") << "old foreign file" << true << false;
}

// With no XDG_RUNTIME_DIR, the first copy listens in a folder of its own in the temp directory;
// what another user put there neither stops it nor lets a second copy run beside it.
void SingleInstanceTest::withoutSessionAPlaceOfOurOwn() {
    QFETCH(QString, setup);
    QFETCH(bool, otherUser);
    QFETCH(bool, inHome);
    if (otherUser && !WhyNoOtherUser().isEmpty()) {
        QSKIP(qPrintable(WhyNoOtherUser()));
    }
    NoSession session;
    const QString fallback = session.RuntimeFallback();
    const QString elsewhere = session.Base() + "/elsewhere";
    std::unique_ptr<OtherUsersServer> theirs;
    if (setup == "own 0755") {
        QVERIFY(QDir().mkdir(fallback));
        // Set explicitly because mkdir is subject to the umask.
        QVERIFY(::chmod(QFile::encodeName(fallback).constData(), 0755) == 0);
    } else if (setup == "symlink") {
        QVERIFY(QDir().mkdir(elsewhere));
        // The target alone would pass as a private directory of ours, so only the link in front of
        // it can make the difference.
        QVERIFY(::chmod(QFile::encodeName(elsewhere).constData(), 0700) == 0);
        QVERIFY(QFile::link(elsewhere, fallback));
    } else if (setup == "own file" || setup == "foreign file") {
        QVERIFY(MakeFile(fallback));
    } else if (setup == "foreign dir") {
        QVERIFY(QDir().mkdir(fallback));
        QVERIFY(::chmod(QFile::encodeName(fallback).constData(), 0777) == 0);
        theirs = std::make_unique<OtherUsersServer>(fallback + "/rufblitz.instance");
        QVERIFY(theirs->IsListening());
    } else if (setup == "foreign socket") {
        // The socket sits at the very name where the folder would have to be made.
        theirs = std::make_unique<OtherUsersServer>(fallback);
        QVERIFY(theirs->IsListening());
    } else if (setup == "old foreign socket") {
        theirs = std::make_unique<OtherUsersServer>(session.OldSharedName());
        QVERIFY(theirs->IsListening());
    } else if (setup == "old foreign file") {
        QVERIFY(MakeFile(session.OldSharedName()));
        QVERIFY(GiveToOtherUser(session.OldSharedName()));
    }
    // Ownership changes last, once the folder or file is fully set up.
    if (setup == "foreign dir" || setup == "foreign file") {
        QVERIFY(GiveToOtherUser(fallback));
    }
    const struct stat before = Lstat(fallback);

    SingleInstance first;
    QVERIFY(first.Claim());
    QSignalSpy activated(&first, &SingleInstance::ActivationRequested);
    const QString socket = SingleInstance::SocketPath();
    const QString dir = inHome ? session.HomeFallback() : fallback;
    QCOMPARE(QFileInfo(socket).path(), dir);
    QVERIFY(IsPrivateDirectory(dir));
    const struct stat listening = Lstat(socket);
    QVERIFY(S_ISSOCK(listening.st_mode));
    QCOMPARE(listening.st_uid, ::geteuid());

    SingleInstance second;
    QVERIFY(!second.Claim());
    QVERIFY(activated.wait(2000) || activated.count() == 1);

    if (inHome) {
        // What lies at the temp name is left as it was, and nothing of ours went into it.
        const struct stat after = Lstat(fallback);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_uid, before.st_uid);
        // The same inode number tells the old entry from one removed and made anew with equal mode
        // and owner.
        QCOMPARE(after.st_ino, before.st_ino);
        QVERIFY(!QFileInfo::exists(elsewhere + "/rufblitz.instance"));
        QVERIFY(!QFileInfo::exists(elsewhere + "/rufblitz.instance.lock"));
    }
}

void SingleInstanceTest::foreignThingsInsideAreNotTrusted_data() {
    QTest::addColumn<QString>("setup");
    QTest::newRow("another user's server on our socket file") << "server";
    QTest::newRow("another user's server and socket file") << "server and file";
    QTest::newRow("another user's file at the socket") << "file";
    QTest::newRow("another user's lock file, held") << "lock";
}

// Inside our own folder, a socket or lock file that is not ours is not taken for a copy of ours.
void SingleInstanceTest::foreignThingsInsideAreNotTrusted() {
    QFETCH(QString, setup);
    if (!WhyNoOtherUser().isEmpty()) {
        QSKIP(qPrintable(WhyNoOtherUser()));
    }
    // No NoSession here: the path lies in the runtime directory that init() made.
    const QString path = SingleInstance::SocketPath();
    const QString lockPath = path + ".lock";
    std::unique_ptr<OtherUsersServer> theirs;
    if (setup == "server" || setup == "server and file") {
        theirs = std::make_unique<OtherUsersServer>(path, setup == "server and file");
        QVERIFY(theirs->IsListening());
    } else if (setup == "file") {
        QVERIFY(MakeFile(path));
        QVERIFY(GiveToOtherUser(path));
    } else {
        // As a live process holds it: this one's pid, name and host.
        QByteArray content;
        {
            // The content has to be read while the lock is held, because QLockFile removes its
            // file on unlocking. Written back afterwards, it names a process that is still
            // running, so the lock does not look stale.
            QLockFile live(lockPath);
            QVERIFY(live.tryLock(0));
            QFile f(lockPath);
            QVERIFY(f.open(QIODevice::ReadOnly));
            content = f.readAll();
        }
        QFile f(lockPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(content), content.size());
        // Flushes the content to disk before the file changes hands.
        f.close();
        QVERIFY(GiveToOtherUser(lockPath));
    }

    SingleInstance first;
    QVERIFY(first.Claim());
    QSignalSpy activated(&first, &SingleInstance::ActivationRequested);
    const struct stat listening = Lstat(path);
    QVERIFY(S_ISSOCK(listening.st_mode));
    QCOMPARE(listening.st_uid, ::geteuid());
    const struct stat lock = Lstat(lockPath);
    // Mode 0 means that no lock file is there, which is as good as one of our own.
    QVERIFY(lock.st_mode == 0 || lock.st_uid == ::geteuid());

    SingleInstance second;
    QVERIFY(!second.Claim());
    QVERIFY(activated.wait(2000) || activated.count() == 1);
}

// A QCoreApplication is enough for sockets, processes and the event loop, so the tests need no
// display.
QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_singleinstance.moc"
