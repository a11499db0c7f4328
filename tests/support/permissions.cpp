// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/permissions.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace rufblitz::test {

namespace {

// A parent directory that the unprivileged account can enter: the usual temporary directory
// may lie in a private folder (a CI checkout), /tmp hardly ever does.
QString ReachableParent() {
    const QStringList candidates{QDir::tempPath(), QStringLiteral("/tmp"),
                                 QStringLiteral("/var/tmp"), QStringLiteral("/dev/shm")};
    for (const QString& dir : candidates) {
        const QByteArray name = QFile::encodeName(dir);
        // The question is put as the unprivileged account, since root itself could enter nearly
        // any folder.
        if (QFileInfo(dir).isDir() &&
            WithoutPrivileges([&name] { return ::access(name.constData(), X_OK) == 0; })) {
            return dir;
        }
    }
    return QDir::tempPath();
}

}  // namespace

// As root the action works on a copy of the process, so variables it changes keep their old values
// in the caller; only the bool comes back.
bool WithoutPrivileges(const std::function<bool()>& action) {
    if (::geteuid() != 0) {
        return action();
    }
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first, because after setuid the process may no longer change it. Exit
        // status 2 counts as false, just like an action that returned false.
        if (::setgid(NobodyGid) != 0 || ::setuid(NobodyUid) != 0) {
            ::_exit(2);
        }
        ::_exit(action() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool MakeReadOnly(const QString& dir) {
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner);
    // Root passes over the permission bits, so only a real attempt shows whether they hold. The
    // directory keeps its new permissions even when the answer is false.
    QFile probe(dir + "/probe");
    if (probe.open(QIODevice::WriteOnly)) {
        probe.close();
        probe.remove();
        return false;
    }
    return true;
}

void MakeWritable(const QString& dir) {
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString CheckWithoutPrivileges(const std::function<QString()>& check) {
    if (::geteuid() != 0) {
        return check();
    }
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return QStringLiteral("no pipe to the unprivileged check");
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        QByteArray text;
        if (::setgid(NobodyGid) != 0 || ::setuid(NobodyUid) != 0) {
            text = "could not become nobody";
        } else {
            text = check().toUtf8();
        }
        qsizetype done = 0;
        // A pipe may take only part of a long text at once, so the rest is sent in further rounds.
        while (done < text.size()) {
            const ssize_t n =
                ::write(pipeFds[1], text.constData() + done, size_t(text.size() - done));
            if (n <= 0) {
                ::_exit(1);
            }
            done += n;
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    if (child < 0) {
        ::close(pipeFds[0]);
        return QStringLiteral("could not start the unprivileged check");
    }
    // Read to the end before waiting for the child: a text larger than the pipe's buffer would
    // otherwise block the child in write while we wait for it to exit. The end is seen only
    // because our own write end is closed above.
    QByteArray text;
    char buffer[4096];
    while (true) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        // A signal broke off the read before any data came; this is not the end of the text.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        text.append(buffer, n);
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Without this a child that crashed before writing would look like a check that found nothing
    // wrong.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return QStringLiteral("the unprivileged check ended abnormally: ") +
               QString::fromUtf8(text);
    }
    return QString::fromUtf8(text);
}

UnprivilegedDir::UnprivilegedDir() {
    const bool root = ::geteuid() == 0;
    dir_ = root ? std::make_unique<QTemporaryDir>(ReachableParent() +
                                                  QStringLiteral("/rufblitz-test-XXXXXX"))
                : std::make_unique<QTemporaryDir>();
    // QTemporaryDir makes the directory for its creator alone, so as root it must change hands
    // before "nobody" can use it.
    valid_ = dir_->isValid() && (!root || ::chown(QFile::encodeName(dir_->path()).constData(),
                                                  NobodyUid, NobodyGid) == 0);
}

bool UnprivilegedDir::IsValid() const {
    return valid_;
}

QString UnprivilegedDir::Path() const {
    return dir_->path();
}

QString UnprivilegedDir::File(const QString& name) const {
    return dir_->filePath(name);
}

bool UnprivilegedDir::Write(const QString& name, const QByteArray& bytes) const {
    QFile f(File(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        return false;
    }
    f.close();
    // As root the new file belongs to root until it is handed over here.
    return ::geteuid() != 0 ||
           ::chown(QFile::encodeName(File(name)).constData(), NobodyUid, NobodyGid) == 0;
}

QByteArray UnprivilegedDir::Read(const QString& name) const {
    QFile f(File(name));
    // An unreadable file and an empty one both give an empty array.
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return f.readAll();
}

}  // namespace rufblitz::test
