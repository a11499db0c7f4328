// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/seriallock.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QLockFile>
#include <QStandardPaths>
#include <QStringList>
#include <cerrno>

#include "platform/account.h"

namespace rufblitz {

namespace {

bool Accessible(const QString& path, int mode) {
    return ::access(QFile::encodeName(path).constData(), mode) == 0;
}

bool ProcessRuns(qint64 pid) {
    // Another user's process cannot be signalled, but it is there.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

QString SerialLockPath(const QString& device) {
    // The directories Qt's serial port (6.4) tries, in its order; it takes the first it may read
    // in which the lock exists or may be made.
    const QStringList directories{
        QStringLiteral("/var/lock"),
        QStringLiteral("/etc/locks"),
        QStringLiteral("/var/spool/locks"),
        QStringLiteral("/var/spool/uucp"),
        QStringLiteral("/tmp"),
        QStringLiteral("/var/tmp"),
        QStringLiteral("/var/lock/lockdev"),
        QStringLiteral("/run/lock"),
        QStandardPaths::writableLocation(QStandardPaths::TempLocation),
    };
    QString name = device.startsWith(QLatin1String("/dev/")) ? device.mid(5) : device;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const QString& directory : directories) {
        QString path = directory + QStringLiteral("/LCK..") + name;
        if (Accessible(directory, R_OK) && (QFile::exists(path) || Accessible(directory, W_OK))) {
            return path;
        }
    }
    return QString();
}

std::optional<SerialLock> FindSerialLock(const QString& device) {
    const QString path = SerialLockPath(device);
    struct stat st {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        return std::nullopt;
    }
    SerialLock lock;
    lock.Path = path;
    lock.Owner = AccountName(st.st_uid);
    QString host;
    QString application;
    if (QLockFile(path).getLockInfo(&lock.Pid, &host, &application) && lock.Pid > 0) {
        lock.Running = ProcessRuns(lock.Pid);
    } else {
        lock.Pid = 0;
    }
    return lock;
}

QString SerialLockText(const SerialLock& lock) {
    const QString file = QStringLiteral("Die Sperrdatei %1 des Benutzers %2 sperrt den Anschluß")
                             .arg(lock.Path, lock.Owner);
    if (lock.Pid == 0) {
        return file + QLatin1Char('.');
    }
    if (lock.Running) {
        return file + QStringLiteral(
                          " für den Prozess %1, der noch läuft. Beenden Sie dieses "
                          "Programm und versuchen Sie es noch einmal.")
                          .arg(lock.Pid);
    }
    const QString who =
        lock.Owner == QLatin1String("root")
            ? QStringLiteral("Der Systemverwalter")
            : QStringLiteral("Der Benutzer %1 oder der Systemverwalter").arg(lock.Owner);
    return file + QStringLiteral(
                      ", doch ihr Prozess %1 läuft nicht mehr. %2 kann die Datei "
                      "löschen.")
                      .arg(lock.Pid)
                      .arg(who);
}

}  // namespace rufblitz
