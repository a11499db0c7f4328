// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the storage operations on a program directory for the crash and disk-full tests.
//
//   worker_crash loop <dir> <first>   prints "ready", then for ever: appends to the log,
//                                     rewrites it, writes two settings and changes the book,
//                                     every value carrying a counter that starts at <first>
//   worker_crash once <dir>           does each write once and prints what each returned
//
// The files' contents are recognisable, so that a test can tell after a SIGKILL whether each
// file is one the worker wrote as a whole.

#include <QDateTime>
#include <QFileInfo>
#include <QString>
#include <cstdio>
#include <cstring>

#include "platform/profile.h"
#include "storage/log.h"
#include "storage/recipients.h"

using namespace rufblitz;

namespace {

QString Join(const QString& dir, const QString& file) {
    return dir + QLatin1Char('/') + file;
}

// 12 digits: fits the log's 15-character message and sorts as text as it does as a number.
QString Counter(qint64 n) {
    return QStringLiteral("%1").arg(n, 12, 10, QLatin1Char('0'));
}

LogRecord Record(const QString& result, qint64 n) {
    LogRecord r;
    r.Result = result;
    r.Message = Counter(n);
    return r;
}

int Loop(const QString& dir, qint64 first) {
    const QString log = Join(dir, LogFileName);
    const QString ini = Join(dir, QStringLiteral("Rufblitz.INI"));
    const QString book = Join(dir, RecipientBookFileName);
    const int slotCount = int(QFileInfo(book).size() / RecipientRecordLength);
    if (slotCount < 1) {
        std::fputs("worker_crash: the book needs at least one slot\n", stderr);
        return 2;
    }

    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    const QDateTime now = QDateTime::currentDateTime();
    for (qint64 n = first;; n += 2) {
        LogRecord appended = Record(QStringLiteral("Append"), n);
        AppendLogRecord(log, appended, QStringLiteral("Worker"), now);

        QList<LogRecord> records = ReadLog(log);
        if (!records.isEmpty()) {
            records.removeFirst();
        }
        LogRecord rewritten = Record(QStringLiteral("Rewrite"), n + 1);
        rewritten.Name = QStringLiteral("Worker");
        rewritten.Date = appended.Date;
        rewritten.Time = appended.Time;
        records.append(rewritten);
        RewriteLog(log, records);

        // Two keys with the same counter: B always follows A.
        WriteIniValue(ini, QStringLiteral("Test"), QStringLiteral("A"), Counter(n));
        WriteIniValue(ini, QStringLiteral("Test"), QStringLiteral("B"), Counter(n));

        const int slot = int(n / 2 % slotCount) + 1;
        const QString number = QStringLiteral("%1").arg(n % 10000000, 7, 10, QLatin1Char('0'));
        ChangeRecipient(book, slot, QStringLiteral("Name ") + Counter(n), number,
                        QStringLiteral("M") + Counter(n));
        // Freeing a slot and filling it again: the addition takes the first free slot.
        const int other = slotCount + 1 - slot;
        DeleteRecipient(book, other);
        AddRecipient(book, QStringLiteral("Neu ") + Counter(n), number, QString());
    }
}

int Once(const QString& dir) {
    const QString log = Join(dir, LogFileName);
    const QString ini = Join(dir, QStringLiteral("Rufblitz.INI"));
    const QString book = Join(dir, RecipientBookFileName);
    const QDateTime now = QDateTime::currentDateTime();

    LogRecord appended = Record(QStringLiteral("Append"), 1);
    const bool append = AppendLogRecord(log, appended, QStringLiteral("Worker"), now);
    QList<LogRecord> records = ReadLog(log);
    if (!records.isEmpty()) {
        records.removeFirst();
    }
    const bool rewrite = RewriteLog(log, records);
    const bool setting =
        WriteIniValue(ini, QStringLiteral("Modem"), QStringLiteral("Baudrate"), "19200");
    const bool change = ChangeRecipient(book, 1, QStringLiteral("Geändert"), "7777777", "1");
    const bool remove = DeleteRecipient(book, 2);
    const bool add = AddRecipient(book, QStringLiteral("Neu"), "8888888", "2") != 0;
    std::printf("append=%d rewrite=%d setting=%d change=%d delete=%d add=%d\n", append, rewrite,
                setting, change, remove, add);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "loop") == 0) {
        return Loop(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toLongLong());
    }
    if (argc == 3 && std::strcmp(argv[1], "once") == 0) {
        return Once(QString::fromLocal8Bit(argv[2]));
    }
    std::fputs("usage: worker_crash loop <dir> <first> | once <dir>\n", stderr);
    return 2;
}
