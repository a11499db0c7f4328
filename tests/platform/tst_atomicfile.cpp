// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-file replacement through a temporary file of each write's own beside the target.

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>

#include "platform/atomicfile.h"
#include "support/foreignuser.h"
#include "support/permissions.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

mode_t ModeOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

QStringList Files(const TempProgramDir& dir) {
    return QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Another writer at work: its temporary file, created and locked as the program does it.
class OtherWriter {
  public:
    OtherWriter(const QString& path) : path_(path) {
        fd_ = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                     0644);
        locked_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    ~OtherWriter() { Stop(); }
    bool Locked() const { return locked_; }
    bool Write(const QByteArray& bytes) const {
        return ::write(fd_, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    bool RenameTo(const QString& target) const {
        return ::rename(QFile::encodeName(path_).constData(),
                        QFile::encodeName(target).constData()) == 0;
    }
    // Ends like a killed writer: the lock goes with the descriptor, the file stays.
    void Stop() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

  private:
    QString path_;
    int fd_ = -1;
    bool locked_ = false;
};

class Umask {
  public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }

  private:
    mode_t old_;
};

}  // namespace

class AtomicFileTest : public QObject {
    Q_OBJECT

  private slots:
    void replacesAndKeepsPermissions();
    void followsSymbolicLink();
    void plantedTemporaryIsNeverWritten_data();
    void plantedTemporaryIsNeverWritten();
    void leftoversOfKilledWritersAreRemoved();
    void otherWriterAtWorkKeepsItsFile();
    void concurrentWritersNeverMix();
    void readOnlyFileStays();
    void replacesAnyLinkKeepingItOpen_data();
    void replacesAnyLinkKeepingItOpen();
};

void AtomicFileTest::replacesAndKeepsPermissions() {
    TempProgramDir dir;
    const QString path = dir.File("LOG.DAT");
    {
        // A new file as a plain create makes it: 0666 less the umask.
        const Umask mask(027);
        QVERIFY(SaveFileAtomically(path, "neu"));
        QCOMPARE(ModeOf(path), mode_t(0640));
    }
    QCOMPARE(dir.Read("LOG.DAT"), QByteArray("neu"));

    // An existing file keeps its mode exactly, bits the umask would take away included.
    const Umask mask(077);
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0604) == 0);
    QVERIFY(SaveFileAtomically(path, "neuer"));
    QCOMPARE(dir.Read("LOG.DAT"), QByteArray("neuer"));
    QCOMPARE(ModeOf(path), mode_t(0604));
    QCOMPARE(Files(dir), QStringList{"LOG.DAT"});
}

void AtomicFileTest::followsSymbolicLink() {
    TempProgramDir dir;
    dir.Write("echt.dat", "alt");
    QVERIFY(QFile::link(dir.File("echt.dat"), dir.File("LOG.DAT")));
    QVERIFY(SaveFileAtomically(dir.File("LOG.DAT"), "neu"));
    QVERIFY(QFileInfo(dir.File("LOG.DAT")).isSymLink());
    QCOMPARE(dir.Read("echt.dat"), QByteArray("neu"));
    QCOMPARE(Files(dir), (QStringList{"LOG.DAT", "echt.dat"}));
}

// A name beside the file that leads to a file elsewhere, left there by an older version or
// planted: whatever happens to the name, the file behind it keeps every byte.
void AtomicFileTest::plantedTemporaryIsNeverWritten_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("hardLink");  // else a symbolic link
    QTest::addColumn<bool>("removed");
    QTest::newRow("hard link, the old fixed name") << "LOG.DAT.tmp" << true << false;
    QTest::newRow("symbolic link, the old fixed name") << "LOG.DAT.tmp" << false << false;
    // Taken for a crash leftover: the name goes, the file it shares stays as it is.
    QTest::newRow("hard link, the pattern of a write") << "LOG.DAT.tmp-Ab3xY9" << true << true;
    QTest::newRow("symbolic link, the pattern of a write")
        << "LOG.DAT.tmp-Ab3xY9" << false << false;
}

void AtomicFileTest::plantedTemporaryIsNeverWritten() {
    QFETCH(QString, name);
    QFETCH(bool, hardLink);
    QFETCH(bool, removed);
    TempProgramDir dir;
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath("fremd.txt");
    const QByteArray theirs = "nicht von Rufblitz, bleibt wie es ist\n";
    {
        QFile f(outside);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(theirs), theirs.size());
    }
    const QByteArray from = QFile::encodeName(outside);
    const QByteArray to = QFile::encodeName(dir.File(name));
    QVERIFY(hardLink ? ::link(from, to) == 0 : ::symlink(from, to) == 0);
    dir.Write("LOG.DAT", "alt");

    for (const QByteArray& content : {QByteArray("neu"), QByteArray(5000, 'L'), QByteArray()}) {
        QVERIFY(SaveFileAtomically(dir.File("LOG.DAT"), content));
        QCOMPARE(dir.Read("LOG.DAT"), content);
    }
    QFile f(outside);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), theirs);
    QCOMPARE(Files(dir), removed ? QStringList{"LOG.DAT"} : (QStringList{"LOG.DAT", name}));
}

void AtomicFileTest::leftoversOfKilledWritersAreRemoved() {
    TempProgramDir dir;
    dir.Write("LOG.DAT", "alt");
    // Two writers were killed half way; one more is at work right now.
    dir.Write("LOG.DAT.tmp-k1Lled", QByteArray(3000, 'x'));
    dir.Write("LOG.DAT.tmp-KILL02", "");
    OtherWriter live(dir.File("LOG.DAT.tmp-live99"));
    QVERIFY(live.Locked());
    QVERIFY(live.Write("halb"));
    // Not of this file's pattern: left alone.
    const QStringList others{"EMPFANG.RBX.tmp-k1Lled", "LOG.DAT.tmp-kurz", "LOG.DAT.tmp-zulang7",
                             "LOG.DAT.tmp-ab_cde",     "LOG.DAT.tmp",      "log.dat.tmp-k1Lled"};
    for (const QString& name : others) {
        dir.Write(name, "fremd");
    }
    QVERIFY(QDir(dir.Path()).mkdir("LOG.DAT.tmp-Ordner"));

    QVERIFY(SaveFileAtomically(dir.File("LOG.DAT"), "neu"));
    QCOMPARE(dir.Read("LOG.DAT"), QByteArray("neu"));
    QStringList expected = others + QStringList{"LOG.DAT", "LOG.DAT.tmp-live99"};
    expected.sort();
    QCOMPARE(Files(dir), expected);
    QCOMPARE(dir.Read("LOG.DAT.tmp-live99"), QByteArray("halb"));
    for (const QString& name : others) {
        QCOMPARE(dir.Read(name), QByteArray("fremd"));
    }
    QVERIFY(QFileInfo(dir.File("LOG.DAT.tmp-Ordner")).isDir());

    // Once that writer is killed too, the next write cleans up after it.
    live.Stop();
    QVERIFY(SaveFileAtomically(dir.File("LOG.DAT"), "neuer"));
    expected.removeAll("LOG.DAT.tmp-live99");
    QCOMPARE(Files(dir), expected);
    QCOMPARE(dir.Read("LOG.DAT"), QByteArray("neuer"));
}

void AtomicFileTest::otherWriterAtWorkKeepsItsFile() {
    TempProgramDir dir;
    dir.Write("LOG.DAT", "alt");
    // Another copy of the program is filling its temporary file right now.
    OtherWriter other(dir.File("LOG.DAT.tmp-0ther1"));
    QVERIFY(other.Locked());
    QVERIFY(other.Write("anderer "));
    QVERIFY(SaveFileAtomically(dir.File("LOG.DAT"), "neu"));
    QCOMPARE(dir.Read("LOG.DAT"), QByteArray("neu"));
    // It finishes after us: its file, whole, replaces ours.
    QVERIFY(other.Write("Inhalt"));
    QVERIFY(other.RenameTo(dir.File("LOG.DAT")));
    other.Stop();
    QCOMPARE(dir.Read("LOG.DAT"), QByteArray("anderer Inhalt"));
    QCOMPARE(Files(dir), QStringList{"LOG.DAT"});
}

// Two writers on one file at the same time, each cleaning up the other's temporaries as it
// starts: every write succeeds or fails cleanly, and a reader only ever sees one whole content.
void AtomicFileTest::concurrentWritersNeverMix() {
    TempProgramDir dir;
    const QString path = dir.File("LOG.DAT");
    const QByteArray a(64 * 1024, 'A');
    const QByteArray b(96 * 1024, 'B');
    QVERIFY(SaveFileAtomically(path, a));
    std::atomic<bool> done{false};
    std::atomic<int> succeeded[2] = {0, 0};
    auto writer = [&](int which) {
        for (int i = 0; i < 150; ++i) {
            if (SaveFileAtomically(path, which == 0 ? a : b)) {
                ++succeeded[which];
            }
        }
    };
    std::thread first(writer, 0);
    std::thread second(writer, 1);
    std::thread reader([&] {
        while (!done) {
            const QByteArray seen = dir.Read("LOG.DAT");
            if (seen != a && seen != b) {
                qWarning("mixed or partial file of %lld bytes", qlonglong(seen.size()));
                succeeded[0] = -100000;
            }
        }
    });
    first.join();
    second.join();
    done = true;
    reader.join();
    QVERIFY2(succeeded[0] > 0 && succeeded[1] > 0,
             qPrintable(QStringLiteral("%1 and %2 of 150 writes succeeded")
                            .arg(succeeded[0].load())
                            .arg(succeeded[1].load())));
    const QByteArray last = dir.Read("LOG.DAT");
    QVERIFY(last == a || last == b);
    QCOMPARE(Files(dir), QStringList{"LOG.DAT"});
}

void AtomicFileTest::readOnlyFileStays() {
    UnprivilegedDir dir;
    QVERIFY(dir.IsValid());
    QVERIFY(dir.Write("LOG.DAT", "alt"));
    // The directory would let the file be replaced; the file itself says no.
    const QByteArray directory = QFile::encodeName(dir.Path());
    QVERIFY(::chmod(directory.constData(), 0777) == 0);
    QVERIFY(::chmod(QFile::encodeName(dir.File("LOG.DAT")).constData(), 0444) == 0);
    const QString path = dir.File("LOG.DAT");
    QVERIFY(WithoutPrivileges([&] {
        return ::access(directory.constData(), W_OK) == 0 && !SaveFileAtomically(path, "neu");
    }));
    QVERIFY(::chmod(directory.constData(), 0700) == 0);
    QCOMPARE(dir.Read("LOG.DAT"), QByteArray("alt"));
    QCOMPARE(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{"LOG.DAT"});
}

// The program's own file takes the name's place, whoever owns a link planted there; nothing
// behind the link is touched, and the file stays open for what the call adds.
void AtomicFileTest::replacesAnyLinkKeepingItOpen_data() {
    QTest::addColumn<bool>("otherUsers");
    QTest::newRow("our own link") << false;
    QTest::newRow("another user's link") << true;
}

void AtomicFileTest::replacesAnyLinkKeepingItOpen() {
    QFETCH(bool, otherUsers);
    if (otherUsers && !WhyNoOtherUser().isEmpty()) {
        QSKIP(qPrintable(WhyNoOtherUser()));
    }
    TempProgramDir dir;
    dir.Write("privat.txt", "geheim");
    QVERIFY(::chmod(QFile::encodeName(dir.File("privat.txt")).constData(), 0600) == 0);
    const QString name = dir.File("LETZTERRUF.TXT");
    QVERIFY(QFile::link(dir.File("privat.txt"), name));
    if (otherUsers) {
        QVERIFY(GiveToOtherUser(name));
    }
    const int fd = ReplaceFileKeepingItOpen(name, "Kopf\n");
    QVERIFY(fd >= 0);
    QVERIFY(::write(fd, "Zeile\n", 6) == 6);
    ::close(fd);
    QVERIFY(!QFileInfo(name).isSymLink());
    QCOMPARE(dir.Read("LETZTERRUF.TXT"), QByteArray("Kopf\nZeile\n"));
    QCOMPARE(dir.Read("privat.txt"), QByteArray("geheim"));
    QCOMPARE(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             (QStringList{"LETZTERRUF.TXT", "privat.txt"}));
}

QTEST_GUILESS_MAIN(AtomicFileTest)
#include "tst_atomicfile.moc"
