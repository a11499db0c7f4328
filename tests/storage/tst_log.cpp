// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "storage/log.h"
#include "support/permissions.h"
#include "support/plantedfile.h"
#include "support/recordbytes.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

// One record as the program writes it, built by hand so the tests do not trust the encoder.
QByteArray Rec(const QByteArray& name, const QByteArray& date, const QByteArray& time,
               const QByteArray& result, const QByteArray& message) {
    return LogRecordBytes(name, date, time, result, message);
}

// The number appears in both name and message, so a comparison shows which record was dropped or
// moved.
QByteArray Numbered(int i) {
    return Rec("Eintrag " + QByteArray::number(i), "01.02.1995", "08:00:00",
               "Funkruf wurde angenommen", QByteArray::number(i));
}

QByteArray Log(int records) {
    QByteArray bytes;
    for (int i = 1; i <= records; ++i) {
        bytes += Numbered(i);
    }
    return bytes;
}

const QDateTime Now(QDate(2026, 12, 22), QTime(9, 5, 3));
// Must stay in step with Now and with the values in AppendNew, since it is the byte form of the
// record that call writes.
const QByteArray NewRecord =
    Rec("M\xFCller", "22.12.2026", "09:05:03", "Funkruf wurde angenommen", "0815");

bool AppendNew(const QString& path) {
    LogRecord record;
    record.Result = "Funkruf wurde angenommen";
    record.Message = "0815";
    return AppendLogRecord(path, record, "Müller", Now);
}

}  // namespace

class LogTest : public QObject {
    Q_OBJECT

  private slots:
    void encodesFixedRecord_data();
    void encodesFixedRecord();
    void appendCompletesRecord();
    void appendKeepsCapacity_data();
    void appendKeepsCapacity();
    void replaceFindsTheEarlierRecord_data();
    void replaceFindsTheEarlierRecord();
    void readReturnsWholeRecords();
    void readCreatesMissingFile();
    void rewriteReplacesFile();
    void rewriteOfReadRecordsIsByteExact();
    void deleteRemovesFile();
    void pathIsDirectory();
    void unwritableDirectoryLeavesLog();
    void unreadableLogIsNotReplaced();
    void notARegularFile_data();
    void notARegularFile();
    void largestLogIsRead();
};

void LogTest::encodesFixedRecord_data() {
    QTest::addColumn<LogRecord>("record");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("umlauts as Windows-1252")
        << LogRecord{"Jörg Weiß", "22.12.2026", "14:05:33", "Keine Antwort vom Modem", "12 34"}
        << Rec("J\xF6rg Wei\xDF", "22.12.2026", "14:05:33", "Keine Antwort vom Modem", "12 34");
    // Each value is longer than its field: 30 characters are cut to 20, 11 to 10, 9 to 8, 45 to 40
    // and 20 to 15. With the line end of two bytes the fields add up to 95.
    QTest::newRow("fields cut at width") << LogRecord{QString(30, 'N'), "22.12.2026x", "14:05:33x",
                                                      QString(45, 'R'), QString(20, '9')}
                                         << Rec(QByteArray(20, 'N'), "22.12.2026", "14:05:33",
                                                QByteArray(40, 'R'), QByteArray(15, '9'));
    QTest::newRow("empty message is blanks")
        << LogRecord{"1234567", "", "", "", ""} << Rec("1234567", "", "", "", "");
}

void LogTest::encodesFixedRecord() {
    QFETCH(LogRecord, record);
    QFETCH(QByteArray, bytes);
    QCOMPARE(bytes.size(), LogRecordLength);
    QCOMPARE(EncodeLogRecord(record), bytes);
    // Decoding gives the fields as stored, padding included.
    const LogRecord back = DecodeLogRecord(bytes);
    // The padding has to survive decoding, or encoding the result again could not be relied on to
    // give the same bytes.
    QCOMPARE(back.Name.size(), 20);
    QCOMPARE(back.Result.size(), 40);
    QCOMPARE(EncodeLogRecord(back), bytes);
}

void LogTest::appendCompletesRecord() {
    TempProgramDir dir;
    const QString path = dir.File(LogFileName);
    LogRecord record;
    // Old values in name and date show that the call overwrites them in the caller's record, as
    // well as filling in the time.
    record.Name = "alt";
    record.Date = "alt";
    record.Result = "Leitung besetzt";
    record.Message = "";
    // Day, month and second have one digit here, which proves the leading zeros in 05.01.2027 and
    // 00:00:09.
    QVERIFY(AppendLogRecord(path, record, "1234567", QDateTime(QDate(2027, 1, 5), QTime(0, 0, 9))));
    QCOMPARE(record.Name, QString("1234567"));
    QCOMPARE(record.Date, QString("05.01.2027"));
    QCOMPARE(record.Time, QString("00:00:09"));
    QCOMPARE(dir.Read(LogFileName),
             Rec("1234567", "05.01.2027", "00:00:09", "Leitung besetzt", ""));
}

void LogTest::appendKeepsCapacity_data() {
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("no file") << QByteArray() << NewRecord;
    QTest::newRow("29 records") << Log(29) << Log(29) + NewRecord;
    QTest::newRow("30 records") << Log(30) << Log(30).mid(95) + NewRecord;
    // A longer log is not cut down to 30: one record goes, one comes, and 35 remain.
    QTest::newRow("35 records") << Log(35) << Log(35).mid(95) + NewRecord;
    // Below capacity the new record starts at the last whole record boundary, so the five stray
    // bytes after byte 95 are replaced.
    QTest::newRow("100 bytes") << Log(1) + "12345" << Log(1) + NewRecord;
    QTest::newRow("29 records and a partial one")
        << Log(29) + QByteArray(94, 'x') << Log(29) + NewRecord;
    // At capacity the new record takes the last whole slot, and the partial one behind it stays,
    // unlike in the rows with fewer records.
    QTest::newRow("30 records and a partial one")
        << Log(30) + "Rest" << Log(30).mid(95) + NewRecord + "Rest";
}

void LogTest::appendKeepsCapacity() {
    QFETCH(QByteArray, old);
    QFETCH(QByteArray, expected);
    TempProgramDir dir;
    const QString path = dir.File(LogFileName);
    // An empty value stands for a missing file, so the append has to create it.
    if (!old.isEmpty()) {
        dir.Write(LogFileName, old);
    }
    QVERIFY(AppendNew(path));
    QCOMPARE(dir.Read(LogFileName), expected);
}

// A call's record, written as interrupted at its start, is replaced by its outcome where it
// stands; gone meanwhile, the outcome is appended as any record.
void LogTest::replaceFindsTheEarlierRecord_data() {
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray earlier =
        Rec("M\xFCller", "22.12.2026", "09:04:40", "Ruf wurde unterbrochen!", "0815");
    QTest::newRow("last") << Log(3) + earlier << Log(3) + NewRecord;
    QTest::newRow("another call's record after it")
        << Numbered(1) + earlier + Numbered(2) << Numbered(1) + NewRecord + Numbered(2);
    QTest::newRow("two equal ones: the last")
        << earlier + Numbered(1) + earlier << earlier + Numbered(1) + NewRecord;
    QTest::newRow("deleted meanwhile") << Log(2) << Log(2) + NewRecord;
    QTest::newRow("deleted from a full log") << Log(30) << Log(30).mid(95) + NewRecord;
    QTest::newRow("in a full log") << Log(29) + earlier << Log(29) + NewRecord;
    QTest::newRow("a partial tail stays")
        << Numbered(1) + earlier + "Rest" << Numbered(1) + NewRecord + "Rest";
    // Its bytes off the records' places are no record of it.
    QTest::newRow("equal bytes astride two records")
        << QByteArray(50, 'x') + earlier + QByteArray(45, 'y')
        << QByteArray(50, 'x') + earlier + QByteArray(45, 'y') + NewRecord;
}

void LogTest::replaceFindsTheEarlierRecord() {
    QFETCH(QByteArray, old);
    QFETCH(QByteArray, expected);
    TempProgramDir dir;
    dir.Write(LogFileName, old);
    LogRecord record;
    record.Result = "Funkruf wurde angenommen";
    record.Message = "0815";
    const QByteArray earlier =
        Rec("M\xFCller", "22.12.2026", "09:04:40", "Ruf wurde unterbrochen!", "0815");
    QVERIFY(ReplaceLogRecord(dir.File(LogFileName), earlier, record, "Müller", Now));
    QCOMPARE(dir.Read(LogFileName), expected);
}

void LogTest::readReturnsWholeRecords() {
    TempProgramDir dir;
    const QString path = dir.File(LogFileName);
    // The tail of 94 bytes is one short of a record and must not be listed.
    dir.Write(LogFileName, Numbered(1) + NewRecord + QByteArray(94, 'x'));
    const QList<LogRecord> records = ReadLog(path);
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[0].Name, QString("Eintrag 1").leftJustified(20));
    QCOMPARE(records[1].Name, QString("Müller").leftJustified(20));
    QCOMPARE(records[1].Date, QString("22.12.2026"));
    QCOMPARE(records[1].Time, QString("09:05:03"));
    QCOMPARE(records[1].Result, QString("Funkruf wurde angenommen").leftJustified(40));
    QCOMPARE(records[1].Message, QString("0815").leftJustified(15));
}

void LogTest::readCreatesMissingFile() {
    TempProgramDir dir;
    const QString path = dir.File(LogFileName);
    // Reading has a side effect: a missing log is created as an empty file.
    QVERIFY(ReadLog(path).isEmpty());
    QVERIFY(QFile::exists(path));
    QCOMPARE(QFile(path).size(), 0);
}

void LogTest::rewriteReplacesFile() {
    TempProgramDir dir;
    const QString path = dir.File(LogFileName);
    dir.Write(LogFileName, Log(5) + "Rest");
    const LogRecord a{"Müller", "22.12.2026", "09:05:03", "Funkruf wurde angenommen", "0815"};
    const LogRecord b{"Zwei", "", "", "", ""};
    QVERIFY(RewriteLog(path, {a, b}));
    QCOMPARE(dir.Read(LogFileName), NewRecord + Rec("Zwei", "", "", "", ""));
    // An empty list leaves an empty file behind; only DeleteLog removes it.
    QVERIFY(RewriteLog(path, {}));
    QVERIFY(QFile::exists(path));
    QCOMPARE(QFile(path).size(), 0);
}

void LogTest::rewriteOfReadRecordsIsByteExact() {
    TempProgramDir dir;
    const QString path = dir.File(LogFileName);
    // Every byte value, unassigned ones of Windows-1252 included, survives read and rewrite.
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        all += char(b);
    }
    QByteArray bytes;
    // Steps of 93, the record length without its line end, give three chunks of 93, 93 and 70
    // bytes, the last filled up with blanks. CR, LF and NUL thus fall inside fields, so records
    // must be split by length and not at line ends.
    for (int i = 0; i < 256; i += 93) {
        bytes += all.mid(i, 93).leftJustified(93, ' ') + "\r\n";
    }
    dir.Write(LogFileName, bytes);
    const QList<LogRecord> records = ReadLog(path);
    QCOMPARE(records.size(), 3);
    QVERIFY(RewriteLog(path, records));
    QCOMPARE(dir.Read(LogFileName), bytes);
}

void LogTest::deleteRemovesFile() {
    TempProgramDir dir;
    const QString path = dir.File(LogFileName);
    dir.Write(LogFileName, Log(3));
    QVERIFY(DeleteLog(path));
    QVERIFY(!QFile::exists(path));
    // Deleting a log that is already gone counts as success.
    QVERIFY(DeleteLog(path));
    QVERIFY(AppendNew(path));
    QCOMPARE(dir.Read(LogFileName), NewRecord);
}

void LogTest::pathIsDirectory() {
    TempProgramDir dir;
    const QString path = dir.File(LogFileName);
    QVERIFY(QDir(dir.Path()).mkdir(LogFileName));
    // The file inside shows that no call empties or replaces the directory.
    dir.Write(LogFileName + "/inhalt", "bleibt");
    QVERIFY(ReadLog(path).isEmpty());
    QVERIFY(!AppendNew(path));
    QVERIFY(!RewriteLog(path, {}));
    QVERIFY(!DeleteLog(path));
    QCOMPARE(dir.Read(LogFileName + "/inhalt"), QByteArray("bleibt"));

    dir.Write("datei", "kein Ordner");
    // Here a parent in the path is a regular file, so the log can neither be opened nor created.
    const QString under = dir.File("datei/" + LogFileName);
    QVERIFY(ReadLog(under).isEmpty());
    QVERIFY(!AppendNew(under));
    QVERIFY(!RewriteLog(under, {}));
    QCOMPARE(dir.Read("datei"), QByteArray("kein Ordner"));
}

void LogTest::unwritableDirectoryLeavesLog() {
    UnprivilegedDir dir;
    QVERIFY(dir.IsValid());
    const QString path = dir.File(LogFileName);
    const QByteArray old = Log(30) + "Rest";
    QVERIFY(dir.Write(LogFileName, old));
    // Only the directory loses its write permission; listing it and reaching the log in it still
    // work, so reading must succeed while every change fails.
    QVERIFY(::chmod(QFile::encodeName(dir.Path()).constData(), 0500) == 0);
    const QString faults = CheckWithoutPrivileges([&] {
        // Faults are collected as text because a failing QVERIFY would leave only the lambda, not
        // the test.
        QStringList f;
        // Root passes permission checks regardless of mode bits; without this probe the results
        // below could mislead.
        if (::access(QFile::encodeName(dir.Path()).constData(), W_OK) == 0) {
            f << "the directory is writable all the same";
        }
        if (AppendNew(path)) {
            f << "appended";
        }
        if (RewriteLog(path, {})) {
            f << "rewritten";
        }
        if (DeleteLog(path)) {
            f << "deleted";
        }
        if (ReadLog(path).size() != 30) {
            f << "not read";
        }
        return f.join(", ");
    });
    // Restored before the comparisons, since a failing one returns at once and would leave a
    // directory whose content cannot be removed.
    QVERIFY(::chmod(QFile::encodeName(dir.Path()).constData(), 0700) == 0);
    QCOMPARE(faults, QString());
    QCOMPARE(dir.Read(LogFileName), old);
    // No temporary file may be left beside the log, hidden ones included.
    QCOMPARE(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{LogFileName});
}

void LogTest::unreadableLogIsNotReplaced() {
    UnprivilegedDir dir;
    QVERIFY(dir.IsValid());
    const QString path = dir.File(LogFileName);
    const QByteArray old = Log(3);
    QVERIFY(dir.Write(LogFileName, old));
    // Write permission alone remains. An append that took the unreadable log for an empty one
    // would lose its three records.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0200) == 0);
    const QString faults = CheckWithoutPrivileges([&] {
        QStringList f;
        if (QFile(path).open(QIODevice::ReadOnly)) {
            f << "the file is readable all the same";
        }
        if (!ReadLog(path).isEmpty()) {
            f << "read";
        }
        if (AppendNew(path)) {
            f << "appended";
        }
        return f.join(", ");
    });
    // The mode must be back before dir.Read below can fetch the content.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
    QCOMPARE(faults, QString());
    QCOMPARE(dir.Read(LogFileName), old);
    QCOMPARE(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{LogFileName});
}

// Only a regular file is a log: a FIFO would block the reader, /dev/zero never ends, and a link
// that leads nowhere or a file far larger than any log is none the program wrote. Each reads as
// an empty log, an appended call fails (the caller tells the user), and it stays as it is.
void LogTest::notARegularFile_data() {
    PlantedFile::AddRows("over 1 MiB");
}

void LogTest::notARegularFile() {
    QFETCH(QString, kind);
    TempProgramDir dir;
    const QString path = dir.File(LogFileName);
    // Whole records, so that a reader that ignored the bound would list them.
    QByteArray large = Log(30);
    while (large.size() <= 1024 * 1024) {
        large += Numbered(1);
    }
    // One byte over 1 MiB, the smallest size that has to be refused; largestLogIsRead covers the
    // largest one accepted.
    large.truncate(1024 * 1024 + 1);
    PlantedFile planted;
    QVERIFY(planted.Plant(dir, LogFileName, kind, large));

    QVERIFY(ReadLog(path).isEmpty());
    QVERIFY(!AppendNew(path));
    QVERIFY2(planted.Changes().isEmpty(), qPrintable(planted.Changes()));
}

// A hand-made log of exactly 1 MiB is still read and kept: all its records, the oldest dropped
// for a new one.
void LogTest::largestLogIsRead() {
    TempProgramDir dir;
    const QString path = dir.File(LogFileName);
    QByteArray bytes;
    while (bytes.size() + 95 <= 1024 * 1024) {
        // The remainder keeps the number to three digits at most, so it fits its fields however
        // many records are built.
        bytes += Numbered(int(bytes.size() / 95) % 1000);
    }
    // 11037 whole records take 1048515 bytes, and 61 filler bytes bring the file to exactly
    // 1048576.
    bytes += QByteArray(1024 * 1024 - bytes.size(), 'x');
    dir.Write(LogFileName, bytes);
    QCOMPARE(ReadLog(path).size(), 1024 * 1024 / 95);
    QVERIFY(AppendNew(path));
    // Integer division rounds down to the end of the last whole record, 1048515. The expected file
    // lacks the first 95 bytes, has the new record in the last whole slot and keeps the 61 filler
    // bytes, so its size is unchanged.
    const qsizetype whole = 1024 * 1024 / 95 * 95;
    QCOMPARE(dir.Read(LogFileName), bytes.mid(95, whole - 95) + NewRecord + bytes.mid(whole));
}

QTEST_GUILESS_MAIN(LogTest)
#include "tst_log.moc"
