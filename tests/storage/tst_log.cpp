#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "storage/log.h"
#include "support/permissions.h"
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
    void readReturnsWholeRecords();
    void readCreatesMissingFile();
    void rewriteReplacesFile();
    void rewriteOfReadRecordsIsByteExact();
    void deleteRemovesFile();
    void pathIsDirectory();
    void unwritableDirectoryLeavesLog();
    void unreadableLogIsNotReplaced();
};

void LogTest::encodesFixedRecord_data() {
    QTest::addColumn<LogRecord>("record");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("umlauts as Windows-1252")
        << LogRecord{"Jörg Weiß", "22.12.2026", "14:05:33", "Keine Antwort vom Modem", "12 34"}
        << Rec("J\xF6rg Wei\xDF", "22.12.2026", "14:05:33", "Keine Antwort vom Modem", "12 34");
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
    QCOMPARE(back.Name.size(), 20);
    QCOMPARE(back.Result.size(), 40);
    QCOMPARE(EncodeLogRecord(back), bytes);
}

void LogTest::appendCompletesRecord() {
    TempProgramDir dir;
    const QString path = dir.File(LogFileName);
    LogRecord record;
    record.Name = "alt";
    record.Date = "alt";
    record.Result = "Leitung besetzt";
    record.Message = "";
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
    QTest::newRow("35 records") << Log(35) << Log(35).mid(95) + NewRecord;
    QTest::newRow("100 bytes") << Log(1) + "12345" << Log(1) + NewRecord;
    QTest::newRow("29 records and a partial one")
        << Log(29) + QByteArray(94, 'x') << Log(29) + NewRecord;
    QTest::newRow("30 records and a partial one")
        << Log(30) + "Rest" << Log(30).mid(95) + NewRecord + "Rest";
}

void LogTest::appendKeepsCapacity() {
    QFETCH(QByteArray, old);
    QFETCH(QByteArray, expected);
    TempProgramDir dir;
    const QString path = dir.File(LogFileName);
    if (!old.isEmpty()) {
        dir.Write(LogFileName, old);
    }
    QVERIFY(AppendNew(path));
    QCOMPARE(dir.Read(LogFileName), expected);
}

void LogTest::readReturnsWholeRecords() {
    TempProgramDir dir;
    const QString path = dir.File(LogFileName);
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
    QVERIFY(DeleteLog(path));
    QVERIFY(AppendNew(path));
    QCOMPARE(dir.Read(LogFileName), NewRecord);
}

void LogTest::pathIsDirectory() {
    TempProgramDir dir;
    const QString path = dir.File(LogFileName);
    QVERIFY(QDir(dir.Path()).mkdir(LogFileName));
    dir.Write(LogFileName + "/inhalt", "bleibt");
    QVERIFY(ReadLog(path).isEmpty());
    QVERIFY(!AppendNew(path));
    QVERIFY(!RewriteLog(path, {}));
    QVERIFY(!DeleteLog(path));
    QCOMPARE(dir.Read(LogFileName + "/inhalt"), QByteArray("bleibt"));

    dir.Write("datei", "kein Ordner");
    const QString under = dir.File("datei/" + LogFileName);
    QVERIFY(ReadLog(under).isEmpty());
    QVERIFY(!AppendNew(under));
    QVERIFY(!RewriteLog(under, {}));
    QCOMPARE(dir.Read("datei"), QByteArray("kein Ordner"));
}

void LogTest::unwritableDirectoryLeavesLog() {
    TempProgramDir dir;
    const QString path = dir.File(LogFileName);
    const QByteArray old = Log(30) + "Rest";
    dir.Write(LogFileName, old);
    if (!MakeReadOnly(dir.Path())) {
        MakeWritable(dir.Path());
        QSKIP("chmod does not stop this user from writing (root)");
    }
    const bool appended = AppendNew(path);
    const bool rewritten = RewriteLog(path, {});
    const bool deleted = DeleteLog(path);
    const qsizetype read = ReadLog(path).size();
    MakeWritable(dir.Path());
    QVERIFY(!appended);
    QVERIFY(!rewritten);
    QVERIFY(!deleted);
    QCOMPARE(read, 30);
    QCOMPARE(dir.Read(LogFileName), old);
    QCOMPARE(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{LogFileName});
}

void LogTest::unreadableLogIsNotReplaced() {
    TempProgramDir dir;
    const QString path = dir.File(LogFileName);
    const QByteArray old = Log(3);
    dir.Write(LogFileName, old);
    QFile::setPermissions(path, QFile::WriteOwner);
    if (QFile(path).open(QIODevice::ReadOnly)) {
        QSKIP("chmod does not stop this user from reading (root)");
    }
    QVERIFY(ReadLog(path).isEmpty());
    QVERIFY(!AppendNew(path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(dir.Read(LogFileName), old);
}

QTEST_GUILESS_MAIN(LogTest)
#include "tst_log.moc"
