// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/foreignuser.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cstring>

namespace rufblitz::test {

QString WhyNoOtherUser() {
    if (::geteuid() != 0) {
        return QStringLiteral("another user's files need root to set up (chown to nobody)");
    }
    return QString();
}

bool GiveToOtherUser(const QString& path) {
    return ::lchown(QFile::encodeName(path).constData(), NobodyUid, NobodyGid) == 0;
}

bool ReachablePrograms::Make(const QStringList& programs) {
    if (!dir_.isValid() ||
        !QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadOther | QFile::ExeOther)) {
        return false;
    }
    for (const QString& program : programs) {
        const QString copy = Copy(program);
        if (!QFile::copy(program, copy) ||
            !QFile::setPermissions(
                copy, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther)) {
            return false;
        }
    }
    return true;
}

QString ReachablePrograms::Copy(const QString& program) const {
    return dir_.filePath(QFileInfo(program).fileName());
}

void BecomeOtherUser() {
    if (::setgroups(0, nullptr) != 0 || ::setgid(NobodyGid) != 0 || ::setuid(NobodyUid) != 0) {
        ::_exit(99);
    }
}

Outcome RunRufblitzAsOtherUser(const QString& home, const QStringList& args) {
    ReachablePrograms programs;
    const UnprivilegedDir runtime;
    Outcome failed;
    if (!WhyNoOtherUser().isEmpty() || !runtime.IsValid() ||
        !programs.Make({QStringLiteral(RUFBLITZ_BINARY)})) {
        failed.errors = QStringLiteral("the other user's run could not be set up");
        return failed;
    }
    QProcess p;
    p.setProcessEnvironment(ProgramEnvironment(home, runtime.Path()));
    p.setChildProcessModifier(BecomeOtherUser);
    p.start(programs.Copy(QStringLiteral(RUFBLITZ_BINARY)), args);
    return CollectOutcome(p);
}

OtherUsersServer::OtherUsersServer(const QString& path, bool giveSocketAway) {
    if (!WhyNoOtherUser().isEmpty()) {
        return;
    }
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for its closing zero byte, which the zeroed address supplies; a
    // longer one leaves the server not listening.
    if (native.size() >= qsizetype(sizeof address.sun_path)) {
        return;
    }
    std::memcpy(address.sun_path, native.constData(), native.size());
    int ready[2];
    int control[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        return;
    }
    // Close-on-exec keeps programs the test starts later from holding the control pipe open.
    if (::pipe2(control, O_CLOEXEC) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    child_ = ::fork();
    if (child_ == 0) {
        // Only async-signal-safe calls from here: the test process has threads.
        ::close(ready[0]);
        ::close(control[1]);
        // The user is changed last, since without root the groups could no longer be set.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Bound before dropping root, so that any folder will do; the peer credentials a client
        // sees are those of the process at listen().
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            (giveSocketAway && ::fchownat(AT_FDCWD, address.sun_path, NobodyUid, NobodyGid,
                                          AT_SYMLINK_NOFOLLOW) != 0) ||
            ::setgroups(0, nullptr) != 0 || ::setgid(NobodyGid) != 0 || ::setuid(NobodyUid) != 0 ||
            ::listen(fd, 16) != 0) {
            ::_exit(1);
        }
        const char ok = 1;
        if (::write(ready[1], &ok, 1) != 1) {
            ::_exit(1);
        }
        char byte;
        // Blocks until the parent's end closes. The child closed its own copy of that end above,
        // or it would wait for itself.
        while (::read(control[0], &byte, 1) > 0) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(control[0]);
    control_ = control[1];
    char byte = 0;
    // A child that failed exits without writing, so the read returns 0 instead of blocking; that
    // needs our copy of the write end closed first.
    listening_ = child_ > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
}

OtherUsersServer::~OtherUsersServer() {
    // Closed before the wait below, because the child ends only on this.
    if (control_ >= 0) {
        ::close(control_);
    }
    if (child_ > 0) {
        int status = 0;
        ::waitpid(child_, &status, 0);
    }
}

}  // namespace rufblitz::test
