// SPDX-License-Identifier: GPL-3.0-or-later
// A crash at any moment of a write: worker_crash appends to a full log, rewrites it, writes two
// settings and changes the recipient book in a loop, and is killed (SIGKILL) at a random moment,
// hundreds of times. After every kill each file must be one the worker wrote as a whole.

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include "storage/log.h"
#include "storage/recipients.h"
#include "support/process.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

constexpr int Kills = 300;
constexpr int BookSlots = 10;
constexpr qint64 CounterStride = 10000000;  // each run counts from its own block

QString Counter(qint64 n) {
    return QStringLiteral("%1").arg(n, 12, 10, QLatin1Char('0'));
}

QByteArray IniWith(const QByteArray& a, const QByteArray& b) {
    return "[Modem]\r\nPort=2\r\nBaudrate=9600\r\n\r\n[Test]\r\nA=" + a + "\r\nB=" + b +
           "\r\n\r\n[SCALL]\r\nRufnummer=01681\r\n";
}

// What the files held after the last kill: every check compares with it, since a file may only
// move forward.
struct Seen {
    qint64 lastLogCounter = 0;
    qint64 a = 0;
    qint64 b = 0;
};

// The log: exactly 30 whole records, each written by the worker (or the start), counters rising.
QString CheckLog(const QByteArray& bytes, Seen& seen) {
    if (bytes.size() != LogCapacity * LogRecordLength) {
        return QStringLiteral("log is %1 bytes").arg(bytes.size());
    }
    static const QRegularExpression counter(QStringLiteral("^\\d{12}   $"));
    qint64 previous = -1;
    for (int i = 0; i < LogCapacity; ++i) {
        const QByteArray raw = bytes.mid(i * LogRecordLength, LogRecordLength);
        const LogRecord r = DecodeLogRecord(raw);
        const QString name = r.Name.trimmed();
        const QString result = r.Result.trimmed();
        const bool known = (name == "Worker" && (result == "Append" || result == "Rewrite")) ||
                           (name == "Start" && result == "Start");
        if (!raw.endsWith("\r\n") || !known || !counter.match(r.Message).hasMatch()) {
            return QStringLiteral("record %1 is damaged: %2").arg(i + 1).arg(raw);
        }
        const qint64 n = r.Message.trimmed().toLongLong();
        if (n <= previous) {
            return QStringLiteral("record %1 out of order: %2 after %3")
                .arg(i + 1)
                .arg(n)
                .arg(previous);
        }
        previous = n;
    }
    if (previous < seen.lastLogCounter) {
        return QStringLiteral("log went back from %1 to %2").arg(seen.lastLogCounter).arg(previous);
    }
    seen.lastLogCounter = previous;
    return {};
}

// The settings: the rest of the file byte for byte, A and B values the worker wrote, B never
// ahead of A (it is written after it), neither going back.
QString CheckIni(const QByteArray& bytes, Seen& seen) {
    static const QRegularExpression shape(QStringLiteral(
        "^\\[Modem\\]\r\nPort=2\r\nBaudrate=9600\r\n\r\n\\[Test\\]\r\nA=(\\d{12})\r\nB=(\\d{12})"
        "\r\n\r\n\\[SCALL\\]\r\nRufnummer=01681\r\n$"));
    const QRegularExpressionMatch m = shape.match(QString::fromLatin1(bytes));
    if (!m.hasMatch()) {
        return QStringLiteral("settings damaged: %1").arg(QString::fromLatin1(bytes));
    }
    const qint64 a = m.captured(1).toLongLong();
    const qint64 b = m.captured(2).toLongLong();
    if (b > a || a < seen.a || b < seen.b || a % 2 != 0 || b % 2 != 0) {
        return QStringLiteral("settings A=%1 B=%2 after A=%3 B=%4")
            .arg(a)
            .arg(b)
            .arg(seen.a)
            .arg(seen.b);
    }
    seen.a = a;
    seen.b = b;
    return {};
}

// The book: its length unchanged, every slot whole, its number its position.
QString CheckBook(const QByteArray& bytes) {
    if (bytes.size() != BookSlots * RecipientRecordLength) {
        return QStringLiteral("book is %1 bytes").arg(bytes.size());
    }
    static const QRegularExpression name(
        QStringLiteral("^(@@@@@ {25}|Start \\d {23}|Name \\d{12} {13}|Neu \\d{12} {14})$"));
    static const QRegularExpression number(QStringLiteral("^\\d{7}$"));
    for (int slot = 1; slot <= BookSlots; ++slot) {
        const QByteArray raw = bytes.mid((slot - 1) * RecipientRecordLength, RecipientRecordLength);
        const RecipientRecord r = DecodeRecipientRecord(raw);
        const QString recordNumber = QString::number(slot).leftJustified(6, ' ');
        if (!raw.endsWith("\r\n") || !name.match(r.Name).hasMatch() ||
            !number.match(r.Number).hasMatch() || r.RecordNumber != recordNumber) {
            return QStringLiteral("slot %1 is damaged: %2").arg(slot).arg(raw);
        }
    }
    return {};
}

}  // namespace

class CrashSafetyTest : public QObject {
    Q_OBJECT

  private slots:
    void killedWhileWriting();
};

void CrashSafetyTest::killedWhileWriting() {
    QVERIFY2(QFileInfo(WorkerPath("crash")).isExecutable(), qPrintable(WorkerPath("crash")));
    TempProgramDir dir;

    QByteArray log;
    for (int i = 0; i < LogCapacity; ++i) {
        log += EncodeLogRecord({"Start", "22.12.2026", "10:00:00", "Start", Counter(i)});
    }
    dir.Write(LogFileName, log);
    dir.Write("Rufblitz.INI", IniWith(Counter(0).toLatin1(), Counter(0).toLatin1()));
    QByteArray book;
    for (int slot = 1; slot <= BookSlots; ++slot) {
        book += EncodeRecipientRecord(
            {QStringLiteral("Start %1").arg(slot % 10), "1234567", "", QString::number(slot)});
    }
    dir.Write(RecipientBookFileName, book);
    const QStringList dataFiles{LogFileName, "Rufblitz.INI", RecipientBookFileName};

    // A seed of its own each run, printed so that a failing run can be repeated.
    const quint32 seed = CrashSeed();
    QRandomGenerator random(seed);

    Seen seen;
    qint64 recordsWritten = 0;
    int mostLeftovers = 0;
    for (int kill = 1; kill <= Kills; ++kill) {
        const qint64 first = kill * CounterStride;
        QProcess worker;
        worker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        worker.start(WorkerPath("crash"), {"loop", dir.Path(), QString::number(first)});
        QVERIFY2(worker.waitForReadyRead(20000), "worker did not start");
        QCOMPARE(worker.readAllStandardOutput(), QByteArray("ready\n"));
        QThread::usleep(random.bounded(30001));
        worker.kill();
        QVERIFY(worker.waitForFinished(10000));
        QVERIFY2(worker.exitStatus() == QProcess::CrashExit, "worker ended by itself");

        const QString logFault = CheckLog(dir.Read(LogFileName), seen);
        QVERIFY2(logFault.isEmpty(),
                 qPrintable(QStringLiteral("kill %1: %2").arg(kill).arg(logFault)));
        if (seen.lastLogCounter >= first) {
            recordsWritten += seen.lastLogCounter - first + 1;
        }
        const QString iniFault = CheckIni(dir.Read("Rufblitz.INI"), seen);
        QVERIFY2(iniFault.isEmpty(),
                 qPrintable(QStringLiteral("kill %1: %2").arg(kill).arg(iniFault)));
        const QString bookFault = CheckBook(dir.Read(RecipientBookFileName));
        QVERIFY2(bookFault.isEmpty(),
                 qPrintable(QStringLiteral("kill %1: %2").arg(kill).arg(bookFault)));

        // A temporary file a kill left behind is no data file and must not pile up: the next
        // write of that file removes it, so there is at most one per data file, under the
        // writes' own pattern that no reader takes for data.
        QStringList others =
            QDir(dir.Path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& f : dataFiles) {
            others.removeAll(f);
        }
        mostLeftovers = qMax(mostLeftovers, int(others.size()));
        static const QRegularExpression temporary(QStringLiteral("^(.+)\\.tmp-[A-Za-z0-9]{6}$"));
        QStringList leftoverOf;
        for (const QString& f : others) {
            const QRegularExpressionMatch m = temporary.match(f);
            QVERIFY2(m.hasMatch() && dataFiles.contains(m.captured(1)) &&
                         QFileInfo(dir.File(f)).isFile(),
                     qPrintable(QStringLiteral("kill %1: %2").arg(kill).arg(f)));
            QVERIFY2(!leftoverOf.contains(m.captured(1)),
                     qPrintable(QStringLiteral("kill %1: %2").arg(kill).arg(others.join(", "))));
            leftoverOf << m.captured(1);
        }
    }
    // The kills must have hit the worker at work, not before it began.
    QVERIFY2(recordsWritten >= Kills, qPrintable(QString::number(recordsWritten)));
    qInfo("crash_kills_survived=%d crash_log_records_written=%lld crash_leftover_files_max=%d",
          Kills, recordsWritten, mostLeftovers);
}

QTEST_GUILESS_MAIN(CrashSafetyTest)
#include "tst_crashsafety.moc"
