// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/pty.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>

namespace rufblitz::test {

PseudoTerminal::PseudoTerminal() {
    // O_NONBLOCK makes a full or empty line return at once; a blocking call here would stop the
    // event loop the other side depends on.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0) {
        return;
    }
    // The slave cannot be opened until it has been granted and unlocked.
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        CloseMaster();
        return;
    }
    const char* name = ::ptsname(master_);
    if (name == nullptr) {
        CloseMaster();
        return;
    }
    // Raw before anyone opens it, so nothing the test writes early is echoed or translated.
    termios tio;
    if (::tcgetattr(master_, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(master_, TCSANOW, &tio);
    }
    slavePath_ = QString::fromLocal8Bit(name);
}

PseudoTerminal::~PseudoTerminal() {
    CloseMaster();
}

qsizetype PseudoTerminal::Write(const QByteArray& bytes, int timeoutMs) {
    qsizetype done = 0;
    QElapsedTimer timer;
    timer.start();
    while (master_ >= 0 && done < bytes.size() && timer.elapsed() < timeoutMs) {
        const ssize_t n = ::write(master_, bytes.constData() + done, bytes.size() - done);
        if (n > 0) {
            done += n;
            continue;
        }
        // EAGAIN (line full) and EINTR pass, so the loop tries again; another error ends it with
        // the count so far.
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            break;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        pollfd p{master_, POLLOUT, 0};
        ::poll(&p, 1, 5);
    }
    return done;
}

bool PseudoTerminal::LineSettings(termios* tio) const {
    // On Linux the master's terminal settings are those of the slave.
    return master_ >= 0 && ::tcgetattr(master_, tio) == 0;
}

QByteArray PseudoTerminal::Read(qsizetype bytes, int timeoutMs) {
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    while (master_ >= 0 && got.size() < bytes && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        pollfd p{master_, POLLIN, 0};
        // While nobody has the slave open there is no POLLIN, and the loop goes on until the
        // timeout. One read takes up to 4096 bytes, so the result can be longer than `bytes`.
        if (::poll(&p, 1, 5) > 0 && (p.revents & POLLIN) != 0) {
            char buffer[4096];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0) {
                got.append(buffer, n);
            }
        }
    }
    return got;
}

void PseudoTerminal::CloseMaster() {
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
}

}  // namespace rufblitz::test
