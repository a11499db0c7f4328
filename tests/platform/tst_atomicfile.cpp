// Whole-file replacement through one temporary file beside the target.

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include "platform/atomicfile.h"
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

}  // namespace

class AtomicFileTest : public QObject {
    Q_OBJECT

  private slots:
    void replacesAndKeepsPermissions();
    void followsSymbolicLink();
    void takesOverLeftoverOfACrash();
    void otherWriterAtWorkMeansFailure();
    void readOnlyFileStays();
};

void AtomicFileTest::replacesAndKeepsPermissions() {
    TempProgramDir dir;
    const QString path = dir.File("LOG.DAT");
    QVERIFY(SaveFileAtomically(path, "neu"));
    QCOMPARE(dir.Read("LOG.DAT"), QByteArray("neu"));

    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
    QVERIFY(SaveFileAtomically(path, "neuer"));
    QCOMPARE(dir.Read("LOG.DAT"), QByteArray("neuer"));
    QCOMPARE(ModeOf(path), mode_t(0640));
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

void AtomicFileTest::takesOverLeftoverOfACrash() {
    TempProgramDir dir;
    dir.Write("LOG.DAT", "alt");
    dir.Write("LOG.DAT.tmp", "halb geschriebener Rest, länger als der neue Inhalt");
    QVERIFY(SaveFileAtomically(dir.File("LOG.DAT"), "neu"));
    QCOMPARE(dir.Read("LOG.DAT"), QByteArray("neu"));
    QCOMPARE(Files(dir), QStringList{"LOG.DAT"});
}

void AtomicFileTest::otherWriterAtWorkMeansFailure() {
    TempProgramDir dir;
    dir.Write("LOG.DAT", "alt");
    // Another copy of the program is filling the temporary file right now.
    const int other = ::open(QFile::encodeName(dir.File("LOG.DAT.tmp")).constData(),
                             O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    QVERIFY(other >= 0);
    QVERIFY(::flock(other, LOCK_EX | LOCK_NB) == 0);
    QVERIFY(!SaveFileAtomically(dir.File("LOG.DAT"), "neu"));
    QCOMPARE(dir.Read("LOG.DAT"), QByteArray("alt"));
    ::close(other);
    QVERIFY(SaveFileAtomically(dir.File("LOG.DAT"), "neu"));
    QCOMPARE(dir.Read("LOG.DAT"), QByteArray("neu"));
}

void AtomicFileTest::readOnlyFileStays() {
    TempProgramDir dir;
    dir.Write("LOG.DAT", "alt");
    // The directory would let the file be replaced; the file itself says no.
    QVERIFY(::chmod(QFile::encodeName(dir.Path()).constData(), 0777) == 0);
    QVERIFY(::chmod(QFile::encodeName(dir.File("LOG.DAT")).constData(), 0444) == 0);
    const QString path = dir.File("LOG.DAT");
    QVERIFY(WithoutPrivileges([&path] { return !SaveFileAtomically(path, "neu"); }));
    QVERIFY(::chmod(QFile::encodeName(dir.Path()).constData(), 0700) == 0);
    QCOMPARE(dir.Read("LOG.DAT"), QByteArray("alt"));
    QCOMPARE(Files(dir), QStringList{"LOG.DAT"});
}

QTEST_GUILESS_MAIN(AtomicFileTest)
#include "tst_atomicfile.moc"
