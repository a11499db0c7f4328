// SPDX-License-Identifier: GPL-3.0-or-later
// The queue folder's files: their bytes, the order they are read in, what is set aside and what
// a crash leaves behind.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QTest>

#include "storage/pagequeue.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

QueuedPage Meier() {
    QueuedPage page;
    page.Label = "Müller, Hans";
    page.Number = "1234567";
    page.Message = "112 (3)";
    page.RecipientName = "Müller, Hans";
    page.Origin = "SNPP 127.0.0.1:40001";
    return page;
}

const QByteArray MeierBytes =
    "Rufblitz-Warteschlange 1\n"
    "Bezeichnung=M%C3%BCller, Hans\n"
    "Nummer=1234567\n"
    "Nachricht=112 (3)\n"
    "NummerAlsName=nein\n"
    "Empfaenger=M%C3%BCller, Hans\n"
    "Herkunft=SNPP 127.0.0.1:40001\n";

QStringList Names(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

}  // namespace

class TestPageQueue : public QObject {
    Q_OBJECT

  private slots:
    void bytesOfAPage() {
        QCOMPARE(EncodeQueuedPage(Meier()), MeierBytes);
        QCOMPARE(DecodeQueuedPage(MeierBytes), std::optional<QueuedPage>(Meier()));
        // No value can add a line, whatever it holds.
        QueuedPage odd = Meier();
        odd.Label = "a\nb=c%d\r";
        odd.NumberAsName = true;
        const QByteArray bytes = EncodeQueuedPage(odd);
        QCOMPARE(bytes.count('\n'), 7);
        QVERIFY(bytes.contains("Bezeichnung=a%0Ab%3Dc%25d%0D\n"));
        QVERIFY(bytes.contains("NummerAlsName=ja\n"));
        QCOMPARE(DecodeQueuedPage(bytes), std::optional<QueuedPage>(odd));
    }

    void notOurBytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut short") << MeierBytes.left(MeierBytes.size() - 5);
        QTest::newRow("other first line") << QByteArray(MeierBytes).replace("1\n", "2\n");
        QTest::newRow("keys swapped")
            << QByteArray(MeierBytes).replace("Nummer=", "X=").replace("Nachricht=", "Nummer=");
        QTest::newRow("a line more") << MeierBytes + "Mehr=1\n";
        QTest::newRow("neither ja nor nein")
            << QByteArray(MeierBytes).replace("=nein", "=vielleicht");
        QTest::newRow("no UTF-8") << QByteArray(MeierBytes).replace("%C3%BC", "%FC");
    }
    void notOurBytes() {
        QFETCH(QByteArray, bytes);
        QCOMPARE(DecodeQueuedPage(bytes), std::nullopt);
    }

    // Read in the order of their numbers; a file that is no page is set aside and named; a
    // temporary a crash left is removed unless a writer still holds it; other names are left.
    void loadsWhatIsThere() {
        TempProgramDir dir;
        const QString folder = dir.File(PageQueueFolderName);
        QVERIFY(QDir().mkdir(folder));
        const auto put = [&](const QString& name, const QByteArray& bytes) {
            QFile f(folder + "/" + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        QueuedPage second = Meier();
        second.Number = "7654321";
        put("0000000010.RUF", EncodeQueuedPage(second));
        put("0000000002.RUF", MeierBytes);
        put("0000000005.RUF", "kaputt");
        put("0000000003.RUF.tmp-Ab12Cd", "halb");
        put("0000000004.RUF.tmp-Held00", "in Arbeit");
        put("notiz.txt", "von Hand");
        const int held =
            ::open(QFile::encodeName(folder + "/0000000004.RUF.tmp-Held00").constData(), O_RDONLY);
        QCOMPARE(::flock(held, LOCK_EX), 0);

        PageQueue queue(dir.Path());
        QList<QueuedPage> pages;
        QStringList problems;
        QVERIFY(queue.Load(&pages, &problems));
        ::close(held);
        QCOMPARE(pages.size(), 2);
        QCOMPARE(pages[0].Sequence, 2u);
        QCOMPARE(pages[0].Number, QString("1234567"));
        QCOMPARE(pages[1].Sequence, 10u);
        QCOMPARE(problems, QStringList{folder + "/0000000005.RUF.defekt"});
        QCOMPARE(Names(folder),
                 QStringList({"0000000002.RUF", "0000000004.RUF.tmp-Held00",
                              "0000000005.RUF.defekt", "0000000010.RUF", "notiz.txt"}));

        // New pages come behind the last one; a removed one is gone.
        QList<QueuedPage> more{Meier(), Meier()};
        QVERIFY(queue.Add(more));
        QCOMPARE(more[0].Sequence, 11u);
        QCOMPARE(more[1].Sequence, 12u);
        QCOMPARE(dir.Read(PageQueueFolderName + "/0000000012.RUF"), MeierBytes);
        QVERIFY(queue.Remove(2));
        QVERIFY(queue.Remove(2));
        QVERIFY(!QFileInfo::exists(folder + "/0000000002.RUF"));
    }

    void folderMadePrivate() {
        TempProgramDir dir;
        PageQueue queue(dir.Path());
        QList<QueuedPage> pages;
        QStringList problems;
        QVERIFY(queue.Load(&pages, &problems));
        QCOMPARE(QFileInfo(queue.Folder()).permissions() & 0x0077, QFileDevice::Permissions());
        // A file where the folder should be: no queue.
        TempProgramDir other;
        QVERIFY(MakeFile(other.File(PageQueueFolderName)));
        PageQueue none(other.Path());
        QVERIFY(!none.Load(&pages, &problems));
    }
};

QTEST_GUILESS_MAIN(TestPageQueue)
#include "tst_pagequeue.moc"
