// SPDX-License-Identifier: GPL-3.0-or-later
// LOG.DAT from the input, then appends (and the log viewer's rewrite and delete) driven by the
// input. After every step the file must hold exactly what a byte-level model predicts: at most
// 30 records kept by an append unless the file already held more, the new record last, the
// others moved up by exactly one record or not at all.
//
// Input: [head][operations...][file bytes]
// head: bits 0-2 the number of operations (0-7), bit 7 no file at the start.
// operation: kind (0, 1 append; 2 remove one record and rewrite; 3 delete the log), then for an
// append the name, result and message (each a length byte and its bytes) and the clock (year
// offset, month, day, hour, minute, second: one byte each); for a rewrite the record's index.

#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdio>

#include "fuzzsupport.h"
#include "platform/cp1252.h"
#include "storage/log.h"

using namespace rufblitz;
using namespace rufblitz::fuzz;

namespace {

constexpr qsizetype Record = 95;

QByteArray Padded(QByteArray bytes, qsizetype width) {
    bytes.truncate(width);
    return bytes + QByteArray(width - bytes.size(), ' ');
}

QList<LogRecord> ModelRecords(const QByteArray& bytes) {
    QList<LogRecord> out;
    for (qsizetype at = 0; at + Record <= bytes.size(); at += Record) {
        const QByteArray r = bytes.mid(at, Record);
        out.append({DecodeCp1252(r.mid(0, 20)), DecodeCp1252(r.mid(20, 10)),
                    DecodeCp1252(r.mid(30, 8)), DecodeCp1252(r.mid(38, 40)),
                    DecodeCp1252(r.mid(78, 15))});
    }
    return out;
}

struct Log {
    bool exists = false;
    QByteArray bytes;
};

void CheckFile(const QString& path, const Log& log, const char* after) {
    FUZZ_CHECK(Exists(path) == log.exists, QStringLiteral("existence after %1").arg(after));
    const QByteArray disk = ReadBytes(path);
    FUZZ_CHECK(disk == log.bytes,
               QStringLiteral("after %1: %2").arg(after, FirstDifference(disk, log.bytes)));
}

QList<LogRecord> CheckRead(const QString& path, Log& log) {
    const QList<LogRecord> got = ReadLog(path);
    log.exists = true;  // reading creates a missing log, empty
    FUZZ_CHECK(got == ModelRecords(log.bytes), QString::number(got.size()));
    CheckFile(path, log, "reading");
    return got;
}

struct Text {
    QString value;
    QByteArray stored;
};

Text ReadText(Reader& in) {
    const QByteArray raw = in.Bytes(in.Byte());
    return {DecodeCp1252(raw), raw};
}

QDateTime ReadClock(Reader& in) {
    int v[6];
    for (int& x : v) {
        x = in.Byte();
    }
    return QDateTime(QDate(1980 + v[0] % 120, 1 + v[1] % 12, 1 + v[2] % 28),
                     QTime(v[3] % 24, v[4] % 60, v[5] % 60));
}

struct Op {
    uint8_t kind = 0;
    Text name, result, message;
    QDateTime now;
    uint8_t index = 0;
};

void Append(const QString& path, Log& log, const Op& op) {
    const Text& name = op.name;
    const Text& result = op.result;
    const Text& message = op.message;
    const QDateTime& now = op.now;

    // The caller fills result and message; the rest must be replaced.
    LogRecord record{QStringLiteral("alt"), QStringLiteral("01.01.1900"), QStringLiteral("xx"),
                     result.value, message.value};
    const QList<LogRecord> before = ModelRecords(log.bytes);
    FUZZ_CHECK(AppendLogRecord(path, record, name.value, now), "append failed");

    // The clock as the record must show it, from the components Qt settled on.
    char date[32];
    char time[32];
    std::snprintf(date, sizeof date, "%02d.%02d.%04d", now.date().day(), now.date().month(),
                  now.date().year());
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", now.time().hour(), now.time().minute(),
                  now.time().second());
    FUZZ_CHECK(record.Name == name.value && record.Date == QLatin1String(date) &&
                   record.Time == QLatin1String(time) && record.Result == result.value &&
                   record.Message == message.value,
               QStringLiteral("%1 %2 %3").arg(Shown(record.Name), record.Date, record.Time));

    const QByteArray encoded = Padded(name.stored, 20) + Padded(date, 10) + Padded(time, 8) +
                               Padded(result.stored, 40) + Padded(message.stored, 15) + "\r\n";
    const qsizetype n = log.bytes.size() / Record;
    const qsizetype whole = n * Record;
    if (n >= LogCapacity) {
        log.bytes = log.bytes.mid(Record, whole - Record) + encoded + log.bytes.mid(whole);
    } else {
        log.bytes = log.bytes.left(whole) + encoded;
    }
    log.exists = true;
    CheckFile(path, log, "append");

    // The same stated record by record.
    const QList<LogRecord> after = ReadLog(path);
    FUZZ_CHECK(after.size() == (n < LogCapacity ? n + 1 : n), QString::number(after.size()));
    FUZZ_CHECK(after.back() == ModelRecords(encoded).front(), "new record not last");
    const QList<LogRecord> kept = n < LogCapacity ? before : before.mid(1);
    FUZZ_CHECK(after.mid(0, after.size() - 1) == kept, "older records moved");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    UseFixedTimeZone();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in(data, size);
    const uint8_t head = in.Byte();
    const int count = head & 7;

    // The operations come first in the input, the file after them.
    QList<Op> ops;
    for (int i = 0; i < count; ++i) {
        Op op;
        op.kind = in.Byte() & 3;
        if (op.kind < 2) {
            op.name = ReadText(in);
            op.result = ReadText(in);
            op.message = ReadText(in);
            op.now = ReadClock(in);
        } else if (op.kind == 2) {
            op.index = in.Byte();
        }
        ops.append(op);
    }

    const QString path = WorkFile(LogFileName);
    Log log;
    if (head & 0x80) {
        Remove(path);
    } else {
        log = {true, in.Rest()};
        WriteBytes(path, log.bytes);
        CheckRead(path, log);
    }

    for (const Op& op : ops) {
        switch (op.kind) {
            case 0:
            case 1:
                Append(path, log, op);
                break;
            case 2: {
                // What the log viewer does to remove one entry.
                QList<LogRecord> records = CheckRead(path, log);
                // Each record is written anew: its fields as they were, a fresh line end.
                QByteArray want;
                if (!records.isEmpty()) {
                    const qsizetype index = op.index % records.size();
                    records.removeAt(index);
                    const qsizetype count = log.bytes.size() / Record;
                    for (qsizetype i = 0; i < count; ++i) {
                        if (i != index) {
                            want += log.bytes.mid(i * Record, Record - 2) + "\r\n";
                        }
                    }
                }
                FUZZ_CHECK(RewriteLog(path, records), "rewrite failed");
                log.bytes = want;
                CheckFile(path, log, "rewrite");
                break;
            }
            default:
                FUZZ_CHECK(DeleteLog(path), "delete failed");
                log = {};
                CheckFile(path, log, "delete");
                break;
        }
    }
    CheckRead(path, log);
    return 0;
}
