// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/uartframing.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QFile>
#include <map>
#include <mutex>

namespace rufblitz::test {

namespace {

constexpr tcflag_t FramingBits = CSIZE | PARENB;

std::mutex g_mutex;
// Keyed by device number, so different descriptors open on one slave share an entry.
std::map<dev_t, tcflag_t> g_framing;

// The slave side of a pseudo-terminal (Unix 98 majors 136-143); its device number names it.
bool PtySlave(int fd, dev_t* device) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || major(st.st_rdev) < 136 ||
        major(st.st_rdev) > 143) {
        return false;
    }
    *device = st.st_rdev;
    return true;
}

template <typename F>
F Next(const char* name) {
    // RTLD_NEXT searches after the calling object, so a program that defines tcsetattr itself
    // reaches the C library's function here and does not call itself without end.
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

int UartTcsetattr(int fd, int action, const termios* tio) {
    static const auto real = Next<int (*)(int, int, const termios*)>("tcsetattr");
    dev_t device = 0;
    if (tio == nullptr || !PtySlave(fd, &device)) {
        return real(fd, action, tio);
    }
    termios accepted = *tio;
    // A request for CS7 with PARENB goes out as CS8 without parity, while the table keeps CS7 |
    // PARENB. Other flags pass unchanged.
    accepted.c_cflag = (accepted.c_cflag & ~FramingBits) | CS8;
    const int result = real(fd, action, &accepted);
    // Stored only when the kernel took the rest, so a failed call leaves the earlier framing in
    // place.
    if (result == 0) {
        const std::lock_guard<std::mutex> lock(g_mutex);
        g_framing[device] = tio->c_cflag & FramingBits;
    }
    return result;
}

int UartTcgetattr(int fd, termios* tio) {
    static const auto real = Next<int (*)(int, termios*)>("tcgetattr");
    const int result = real(fd, tio);
    dev_t device = 0;
    if (result == 0 && PtySlave(fd, &device)) {
        const std::lock_guard<std::mutex> lock(g_mutex);
        const auto kept = g_framing.find(device);
        // A device never set through UartTcsetattr keeps what the kernel reported.
        if (kept != g_framing.end()) {
            tio->c_cflag = (tio->c_cflag & ~FramingBits) | kept->second;
        }
    }
    return result;
}

bool UartFraming(const QString& path, tcflag_t* bits) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return false;
    }
    const std::lock_guard<std::mutex> lock(g_mutex);
    // st_rdev is the device the node stands for, the same number fstat gives for an open slave.
    const auto kept = g_framing.find(st.st_rdev);
    if (kept == g_framing.end()) {
        return false;
    }
    *bits = kept->second;
    return true;
}

void ForgetUartFraming() {
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_framing.clear();
}

}  // namespace rufblitz::test
