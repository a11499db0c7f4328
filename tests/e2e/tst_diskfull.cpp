// SPDX-License-Identifier: GPL-3.0-or-later
// No room or no right to write: a size limit on files, a full disk, a program directory the
// program may not write to, and one that vanishes during a call. Nothing may crash, what is on
// the disk stays byte for byte, and the user is told where the program can tell.

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "common/programstate.h"
#include "dialogs/frmsenden.h"
#include "storage/log.h"
#include "storage/recipients.h"
#include "storage/settings.h"
#include "support/dialogsupport.h"
#include "support/fakemainwindow.h"
#include "support/foreignuser.h"
#include "support/modemsim.h"
#include "support/permissions.h"
#include "support/process.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

constexpr rlim_t SizeLimit = 1024;  // every data file below is larger
const QString Accepted = QStringLiteral("Funkruf wurde angenommen");
const QString NotLogged =
    QStringLiteral("Der Ruf konnte nicht in die Logdatei eingetragen werden!");
const QString Filler = QStringLiteral("filler");

// A full log, a book of 20 slots and settings of more than SizeLimit bytes each.
void WriteDataFiles(const QString& dir, const QString& device) {
    QByteArray log;
    for (int i = 1; i <= LogCapacity; ++i) {
        log += EncodeLogRecord({QStringLiteral("Alt %1").arg(i), "01.02.2026", "10:00:00",
                                "Funkruf wurde angenommen", QString::number(i)});
    }
    QByteArray book;
    for (int slot = 1; slot <= 20; ++slot) {
        book += EncodeRecipientRecord(
            {QStringLiteral("Empfänger %1").arg(slot), "1234567", "0815", QString::number(slot)});
    }
    QByteArray ini =
        "[Modem]\r\nInitstring=ATDP\r\nPauseRuf=0\r\n[Ports]\r\nCOM2=" + QFile::encodeName(device) +
        "\r\n[Notizen]\r\n";
    while (ini.size() <= qsizetype(SizeLimit)) {
        ini += "; Platz für Notizen zum Modem und zum Netz.\r\n";
    }
    for (const auto& [name, bytes] :
         {std::pair{LogFileName, log}, std::pair{RecipientBookFileName, book},
          std::pair{SettingsFileName, ini}}) {
        QFile f(QDir(dir).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write(bytes) == bytes.size());
    }
}

QMap<QString, QByteArray> Snapshot(const QString& dir) {
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden)) {
        QFile f(QDir(dir).filePath(name));
        files.insert(name, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable"));
    }
    return files;
}

// A small file system of its own, filled to the last byte; unmounted when it goes.
class FullDisk {
  public:
    bool Mount() {
        if (::geteuid() != 0 || !dir_.isValid()) {
            return false;
        }
        mounted_ = ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs",
                           MS_NOSUID | MS_NODEV, "size=256k,mode=0755") == 0;
        return mounted_;
    }
    void Fill() const {
        QFile f(QDir(dir_.path()).filePath(Filler));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            return;
        }
        const QByteArray block(4096, 'x');
        while (f.write(block) == block.size()) {
        }
        while (f.write("x", 1) == 1) {
        }
    }
    QString Path() const { return dir_.path(); }
    ~FullDisk() {
        if (mounted_) {
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
        }
    }

  private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

}  // namespace

class DiskFullTest : public QObject {
    Q_OBJECT

  private slots:
    void writesFail_data();
    void writesFail();
    void directoryVanishesDuringCall();
};

void DiskFullTest::writesFail_data() {
    QTest::addColumn<QString>("condition");
    QTest::newRow("files limited in size") << "size limit";
    QTest::newRow("disk full") << "full disk";
    QTest::newRow("directory not writable") << "unwritable";
}

void DiskFullTest::writesFail() {
    QFETCH(QString, condition);
    QVERIFY2(QFileInfo(WorkerPath("crash")).isExecutable(), qPrintable(WorkerPath("crash")));

    ModemSim sim({"--dial-delay", "50", "--tone-delay", "5"});
    QVERIFY(sim.Start());
    // The terminal itself, so that a program without our rights can reach it.
    const QString device = QFileInfo(sim.Device()).symLinkTarget();

    TempProgramDir plain;
    FullDisk disk;
    QString dir = plain.Path();
    QTemporaryDir runtime;  // the program's own runtime directory and home
    QString worker = WorkerPath("crash");
    QString binary = QStringLiteral(RUFBLITZ_BINARY);
    ReachablePrograms reachable;
    std::function<void()> limit;
    if (condition == "size limit") {
        limit = [] {
            // Over the limit a write fails with EFBIG instead of the signal ending the program.
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit r{SizeLimit, SizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &r);
        };
    } else if (condition == "full disk") {
        if (!disk.Mount()) {
            QSKIP("no file system of our own can be mounted here (needs root)");
        }
        dir = disk.Path();
    }
    WriteDataFiles(dir, device);
    if (QTest::currentTestFailed()) {
        return;
    }
    if (condition == "full disk") {
        disk.Fill();
    } else if (condition == "unwritable") {
        // Root may write anywhere: the programs then run as "nobody", who owns the directory
        // but may not write to it.
        const QByteArray path = QFile::encodeName(dir);
        QVERIFY(::chmod(path.constData(), 0500) == 0);
        if (::geteuid() == 0) {
            QVERIFY(reachable.Make({WorkerPath("crash"), RUFBLITZ_BINARY}));
            worker = reachable.Copy(WorkerPath("crash"));
            binary = reachable.Copy(RUFBLITZ_BINARY);
            QVERIFY(::chown(path.constData(), NobodyUid, NobodyGid) == 0);
            QVERIFY(::chown(QFile::encodeName(runtime.path()).constData(), NobodyUid, NobodyGid) ==
                    0);
            QVERIFY(::chmod(QFile::encodeName(device).constData(), 0666) == 0);
            limit = BecomeOtherUser;
        }
    }
    const QMap<QString, QByteArray> before = Snapshot(dir);

    // Every kind of write the program makes, once each: all fail, none damages anything.
    QProcess workerProcess;
    if (limit) {
        workerProcess.setChildProcessModifier(limit);
    }
    workerProcess.start(worker, {"once", dir});
    const Outcome stored = CollectOutcome(workerProcess, 60000);
    QCOMPARE(stored.status, 0);
    QCOMPARE(stored.out, QStringLiteral("append=0 rewrite=0 setting=0 change=0 delete=0 add=0\n"));
    QCOMPARE(stored.told, QStringList());
    QCOMPARE(Snapshot(dir), before);

    // A page from the command line: it is sent, and the user learns that it is not in the log.
    QProcess program;
    QProcessEnvironment env = ProgramEnvironment(dir, runtime.path());
    env.insert("HOME", runtime.path());
    program.setProcessEnvironment(env);
    if (limit) {
        program.setChildProcessModifier(limit);
    }
    program.start(binary, {"/#R:1234567M:112"});
    const Outcome page = CollectOutcome(program, 60000);
    QCOMPARE(page.told, QStringList{NotLogged});
    QCOMPARE(page.out, Accepted + "\n");
    QCOMPARE(page.status, 0);
    QCOMPARE(sim.Commands(),
             (QStringList{"ATZ", "ATDP016811234567;", "ATDT#;", "ATDT112#;", "ATH0"}));
    // The trace of the modem dialogue may fit where the log record did not; the data files are
    // as they were.
    QMap<QString, QByteArray> after = Snapshot(dir);
    if (!before.contains("LETZTERRUF.TXT")) {
        after.remove("LETZTERRUF.TXT");
    }
    QCOMPARE(after, before);

    if (condition == "unwritable") {
        QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0700) == 0);
    }
}

void DiskFullTest::directoryVanishesDuringCall() {
    auto dir = std::make_unique<QTemporaryDir>();
    ProgramState state;
    state.Paths.ProgramDirectory = dir->path();
    state.Adapters.Pauses = {0, 0, 0, 0};
    FakeMainWindow main(state);
    main.Name = QStringLiteral("Anna Muster");
    main.Number->setText(QStringLiteral("1234567"));
    main.Message->setText(QStringLiteral("0815"));
    ModemSim sim({"--dial-delay", "300", "--tone-delay", "5"});
    QVERIFY(sim.Start());
    sim.WriteIni(dir->path(), 2, "[Modem]\r\nPort=2\r\nInitstring=ATDP\r\nPauseRuf=0\r\n");
    QVERIFY(LoadSettings(state.Paths.IniPath(), state.Settings));

    // The directory goes while the network is being dialled.
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (dir && sim.Events("dial").size() == 1) {
            QVERIFY(dir->remove());
            dir.reset();
        }
    });
    watch.start();
    MessageBoxAnswerer boxes;
    boxes.Answer(QMessageBox::Ok);
    FrmSenden w(state, main.Page());
    w.exec();
    watch.stop();

    QVERIFY(!dir);
    QCOMPARE(state.Shared.OutcomeText(), Accepted);
    QCOMPARE(sim.Commands(),
             (QStringList{"ATZ", "ATDP016811234567;", "ATDT#;", "ATDT0815#;", "ATH0"}));
    QCOMPARE(boxes.Texts(), QStringList{NotLogged});
    QCOMPARE(boxes.Icons(), QList<QMessageBox::Icon>{QMessageBox::Critical});
    QCOMPARE(w.Outcomes().value(0).What, PlannedOutcome::Kind::Called);
    QVERIFY(!w.isVisible());
    QVERIFY(!QFileInfo::exists(state.Paths.ProgramDirectory));
}

QTEST_MAIN(DiskFullTest)
#include "tst_diskfull.moc"
