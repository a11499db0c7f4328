// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and replacing a data file through symbolic links, with two real accounts: root and
// "nobody". A link of ours or root's is followed, one of another user is not, and a link swapped
// in at any moment never leads a read or a write astray.

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <atomic>
#include <thread>

#include "platform/atomicfile.h"
#include "platform/datafile.h"
#include "support/foreignuser.h"
#include "support/permissions.h"
#include "support/plantedfile.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

const QString NotFollowed =
    QStringLiteral(", und Rufblitz folgt keinem Link eines anderen Benutzers");

bool Link(const QString& target, const QString& name) {
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(name).constData()) ==
           0;
}

bool IsLink(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

QByteArray Content(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Reads and then replaces `name` as the running account; empty when both did what `followed`
// says (the file behind the link read and replaced, or neither and `reason` given), otherwise
// what went wrong.
QString ReadAndReplace(const QString& name, const QString& target, bool followed,
                       const QString& reason) {
    QStringList faults;
    const DataFileRead read = ReadDataFile(name, 1024);
    if (followed && (read.outcome != DataFileRead::Read || read.bytes != "alt")) {
        faults << "not read: " + read.reason;
    }
    if (!followed && (read.outcome != DataFileRead::Unreadable ||
                      read.problem != DataFileRead::Problem::ForeignLink || !read.bytes.isEmpty() ||
                      read.reason != reason)) {
        faults << "read: " + QString::fromUtf8(read.bytes) + " / " + read.reason;
    }
    if (ForeignLinkReason(name) != (followed ? QString() : reason)) {
        faults << "told: " + ForeignLinkReason(name);
    }
    if (SaveFileAtomically(name, "neu") != followed) {
        faults << "the write did not do as it should";
    }
    if (Content(target) != (followed ? "neu" : "alt")) {
        faults << "the file behind the link holds " + QString::fromUtf8(Content(target));
    }
    if (!IsLink(name)) {
        faults << "the link is gone";
    }
    return faults.join("; ");
}

}  // namespace

class DataFileTest : public QObject {
    Q_OBJECT

  private slots:
    void linkOwners_data();
    void linkOwners();
    void linkSwappedAtAnyMoment();
    void reasons_data();
    void reasons();
    void noPermission();
};

// Who owns the link, and who reads and writes through it.
void DataFileTest::linkOwners_data() {
    QTest::addColumn<QString>("linkOwner");  // "us", "root", "other"
    QTest::addColumn<bool>("asOther");       // the reader is "nobody" (root runs the test)
    QTest::addColumn<bool>("chain");         // our link first, then one of `linkOwner`
    QTest::addColumn<bool>("followed");
    QTest::newRow("our own link") << "us" << false << false << true;
    QTest::newRow("root's link, for another user") << "root" << true << false << true;
    QTest::newRow("another user's link") << "other" << false << false << false;
    QTest::newRow("our link on to another user's") << "other" << false << true << false;
    QTest::newRow("the other user's own link") << "other" << true << false << true;
}

void DataFileTest::linkOwners() {
    QFETCH(QString, linkOwner);
    QFETCH(bool, asOther);
    QFETCH(bool, chain);
    QFETCH(bool, followed);
    if ((linkOwner != "us" || asOther) && !WhyNoOtherUser().isEmpty()) {
        QSKIP(qPrintable(WhyNoOtherUser()));
    }
    UnprivilegedDir dir;
    QVERIFY(dir.IsValid());
    const QString target = dir.File("echt.dat");
    QVERIFY(dir.Write("echt.dat", "alt"));
    const QString name = dir.File("LOG.DAT");
    const QString foreign = chain ? dir.File("weiter") : name;
    QVERIFY(Link(target, foreign));
    if (linkOwner == "other") {
        QVERIFY(GiveToOtherUser(foreign));
    }
    if (chain) {
        QVERIFY(Link(foreign, name));
    }
    const QString reason =
        chain ? "sie führt über " + foreign + ", einen symbolischen Link des Benutzers nobody" +
                    NotFollowed
              : "die Datei ist ein symbolischer Link des Benutzers nobody" + NotFollowed;
    const auto check = [&] { return ReadAndReplace(name, target, followed, reason); };
    const QString faults = asOther ? CheckWithoutPrivileges(check) : check();
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
}

// While the name flips between a link of ours and one of another user, every read gets our
// file or is refused, and no write ever reaches the other user's target.
void DataFileTest::linkSwappedAtAnyMoment() {
    if (!WhyNoOtherUser().isEmpty()) {
        QSKIP(qPrintable(WhyNoOtherUser()));
    }
    TempProgramDir dir;
    dir.Write("ours.dat", "ours");
    dir.Write("theirs.dat", "theirs");
    const QString name = dir.File("EMPFANG.RBX");
    QVERIFY(Link(dir.File("ours.dat"), name));
    std::atomic<bool> stop = false;
    std::atomic<int> swaps = 0;
    std::thread swapper([&] {
        const QByteArray next = QFile::encodeName(dir.File("next"));
        const QByteArray native = QFile::encodeName(name);
        const QByteArray ours = QFile::encodeName(dir.File("ours.dat"));
        const QByteArray theirs = QFile::encodeName(dir.File("theirs.dat"));
        while (!stop) {
            for (const QByteArray& target : {theirs, ours}) {
                ::unlink(next.constData());
                if (::symlink(target.constData(), next.constData()) != 0 ||
                    (target == theirs && ::lchown(next.constData(), NobodyUid, NobodyGid) != 0) ||
                    ::rename(next.constData(), native.constData()) != 0) {
                    return;
                }
                ++swaps;
            }
        }
    });
    int reads = 0;
    int refused = 0;
    QStringList faults;
    for (int i = 0; i < 3000 && faults.isEmpty(); ++i) {
        const DataFileRead read = ReadDataFile(name, 1024);
        if (read.outcome == DataFileRead::Read) {
            ++reads;
            if (read.bytes != "ours" && read.bytes != "neu") {
                faults << "read " + QString::fromUtf8(read.bytes);
            }
        } else if (read.problem == DataFileRead::Problem::ForeignLink) {
            ++refused;
        } else {
            faults << "unreadable: " + read.reason;
        }
        SaveFileAtomically(name, "neu");
        if (dir.Read("theirs.dat") != "theirs") {
            faults << "their file was written";
        }
    }
    stop = true;
    swapper.join();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
    QVERIFY(swaps > 100);
    // Both kinds of link were met, or the race was not run at all.
    QVERIFY2(reads > 0 && refused > 0,
             qPrintable(QStringLiteral("%1 reads, %2 refused").arg(reads).arg(refused)));
}

// What the user is told about each kind of file that is not read.
void DataFileTest::reasons_data() {
    PlantedFile::AddRowsWithReasons("too large", 1);
}

void DataFileTest::reasons() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    if (const QString why = PlantedFile::WhyNot(kind); !why.isEmpty()) {
        QSKIP(qPrintable(why));
    }
    TempProgramDir dir;
    PlantedFile planted;
    QVERIFY(planted.Plant(dir, "LOG.DAT", kind, QByteArray(1025, 'x')));
    const DataFileRead read = ReadDataFile(dir.File("LOG.DAT"), 1024);
    QCOMPARE(read.outcome, DataFileRead::Unreadable);
    QCOMPARE(read.reason, reason.arg(dir.Path()));
    QVERIFY(read.bytes.isEmpty());
    QVERIFY2(planted.Changes().isEmpty(), qPrintable(planted.Changes()));
}

void DataFileTest::noPermission() {
    UnprivilegedDir dir;
    QVERIFY(dir.IsValid());
    QVERIFY(dir.Write("LOG.DAT", "alt"));
    QVERIFY(::chmod(QFile::encodeName(dir.File("LOG.DAT")).constData(), 0200) == 0);
    const QString faults = CheckWithoutPrivileges([&] {
        const DataFileRead read = ReadDataFile(dir.File("LOG.DAT"), 1024);
        return read.outcome == DataFileRead::Unreadable &&
                       read.problem == DataFileRead::Problem::NoPermission &&
                       read.reason == "die Berechtigung zum Lesen fehlt"
                   ? QString()
                   : read.reason;
    });
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
}

QTEST_GUILESS_MAIN(DataFileTest)
#include "tst_datafile.moc"
