// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small helpers shared by the fuzz targets: a fatal check that libFuzzer reports as a crash, one
// scratch directory per process and whole-file reads and writes.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace rufblitz::fuzz {

[[noreturn]] inline void Fail(const char* file, int line, const char* what, const QString& detail) {
    std::fprintf(stderr, "%s:%d: invariant violated: %s\n", file, line, what);
    if (!detail.isEmpty()) {
        std::fprintf(stderr, "  %s\n", detail.toLocal8Bit().constData());
    }
    __builtin_trap();
}

#define FUZZ_CHECK(condition, detail)                                                \
    do {                                                                             \
        if (!(condition)) {                                                          \
            ::rufblitz::fuzz::Fail(__FILE__, __LINE__, #condition, QString(detail)); \
        }                                                                            \
    } while (false)

// Byte strings printed so that a failing case can be read off the report.
inline QString Shown(const QByteArray& bytes) {
    QString out;
    for (const char c : bytes.left(400)) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f && u != '\\') {
            out += QChar(u);
        } else {
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QChar(u'0'));
        }
    }
    if (bytes.size() > 400) {
        out += QStringLiteral("... (%1 bytes)").arg(bytes.size());
    }
    return out;
}

inline QString Shown(const QString& text) {
    QString out;
    for (const QChar c : QStringView(text).left(400)) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f && c != u'\\') {
            out += c;
        } else {
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
        }
    }
    if (text.size() > 400) {
        out += QStringLiteral("... (%1 chars)").arg(text.size());
    }
    return out;
}

// Where two byte strings first differ, for reports.
inline QString FirstDifference(const QByteArray& got, const QByteArray& want) {
    qsizetype i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) {
        ++i;
    }
    return QStringLiteral("%1 and %2 bytes, first difference at %3:\n  got  %4\n  want %5")
        .arg(got.size())
        .arg(want.size())
        .arg(i)
        .arg(Shown(got.mid(std::max<qsizetype>(0, i - 20), 120)),
             Shown(want.mid(std::max<qsizetype>(0, i - 20), 120)));
}

// Local time in a fixed zone given by rule (Germany's), so that runs do not depend on the
// machine and the C library does not look at /etc/localtime on every conversion.
inline void UseFixedTimeZone() {
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
}

// One scratch directory for the whole process; targets overwrite their files in it each run.
// It goes away when the process ends normally (libFuzzer's -runs limit).
inline const QString& WorkDir() {
    static QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot create a temporary directory\n");
        std::abort();
    }
    static const QString path = dir.path();
    return path;
}

inline QString WorkFile(const QString& name) {
    return WorkDir() + QLatin1Char('/') + name;
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
        std::abort();
    }
}

inline QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return f.readAll();
}

inline bool Exists(const QString& path) {
    return QFile::exists(path);
}

inline void Remove(const QString& path) {
    QFile::remove(path);
}

// Reads input bytes front to back; past the end every read gives zero.
class Reader {
  public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    unsigned Word() {
        const unsigned lo = Byte();
        return lo | (unsigned(Byte()) << 8);
    }
    QByteArray Bytes(size_t n) {
        n = std::min(n, size_ - pos_);
        QByteArray out(reinterpret_cast<const char*>(data_ + pos_), qsizetype(n));
        pos_ += n;
        return out;
    }
    QByteArray Rest() { return Bytes(size_ - pos_); }
    size_t Left() const { return size_ - pos_; }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

}  // namespace rufblitz::fuzz
