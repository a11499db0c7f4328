// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How much memory the test process uses, for the tests that must show it stays bounded.

#include <QFile>
#include <QtGlobal>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace rufblitz::test {

// Resident memory in kB, from /proc/self/status; -1 when it cannot be read.
inline qint64 ResidentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toLongLong();
        }
    }
    return -1;
}

// What a bound on memory is checked against: the resident memory, except under
// AddressSanitizer, whose quarantine keeps freed blocks resident on purpose; there it is the
// heap still in use.
inline qint64 MemoryInUseKb() {
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    return ResidentKb();
#endif
}

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool MeasuresResident = false;
inline constexpr const char* MemoryMeasure = "live_heap";
#else
inline constexpr bool MeasuresResident = true;
inline constexpr const char* MemoryMeasure = "rss";
#endif

}  // namespace rufblitz::test
