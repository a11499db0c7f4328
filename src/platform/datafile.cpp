// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/datafile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/account.h"

namespace rufblitz {

namespace {

// As many links as the kernel follows in one name.
constexpr int MaxLinks = 40;

bool MayFollow(uid_t owner) {
    return owner == ::geteuid() || owner == 0;
}

QByteArray Resolved(const QByteArray& linkName, const QByteArray& target) {
    if (target.startsWith('/')) {
        return target;
    }
    return linkName.left(linkName.lastIndexOf('/') + 1) + target;
}

enum class Step { Followed, NoLink, Foreign, Failed };

// Follows the link at `name` one step, `name` then being its target. The owner is checked and the
// target read on the link itself, so both belong to the same link, even if the name is swapped.
Step FollowLink(QByteArray& name, uid_t* owner) {
    const int fd = ::open(name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT ? Step::NoLink : Step::Failed;
    }
    struct stat link {};
    Step step = Step::Failed;
    if (::fstat(fd, &link) != 0) {
        step = Step::Failed;
    } else if (!S_ISLNK(link.st_mode)) {
        step = Step::NoLink;
    } else if (!MayFollow(link.st_uid)) {
        *owner = link.st_uid;
        step = Step::Foreign;
    } else {
        QByteArray target(PATH_MAX, '\0');
        const ssize_t n = ::readlinkat(fd, "", target.data(), size_t(target.size()));
        if (n > 0 && n < target.size()) {
            target.truncate(n);
            name = Resolved(name, target);
            step = Step::Followed;
        }
    }
    ::close(fd);
    return step;
}

DataFileName Resolve(QByteArray name) {
    DataFileName result;
    for (int hop = 0; hop <= MaxLinks; ++hop) {
        struct stat named {};
        if (::lstat(name.constData(), &named) != 0 || !S_ISLNK(named.st_mode)) {
            result.outcome = DataFileName::Found;
            result.name = name;
            return result;
        }
        uid_t owner = 0;
        const QByteArray link = name;
        switch (FollowLink(name, &owner)) {
            case Step::Followed:
                result.throughLink = true;
                break;
            case Step::NoLink:
                break;  // swapped meanwhile: looked at again
            case Step::Foreign:
                result.outcome = DataFileName::ForeignLink;
                result.link = QFile::decodeName(link);
                result.owner = AccountName(owner);
                return result;
            case Step::Failed:
                return result;
        }
    }
    return result;
}

QString ForeignLinkText(const QByteArray& path, const DataFileName& resolved) {
    const QString tail = QStringLiteral(", und Rufblitz folgt keinem Link eines anderen Benutzers");
    if (resolved.link == QFile::decodeName(path)) {
        return QStringLiteral("die Datei ist ein symbolischer Link des Benutzers %1")
                   .arg(resolved.owner) +
               tail;
    }
    return QStringLiteral("sie führt über %1, einen symbolischen Link des Benutzers %2")
               .arg(resolved.link, resolved.owner) +
           tail;
}

QString KindText(mode_t mode) {
    if (S_ISDIR(mode)) {
        return QStringLiteral("das ist ein Verzeichnis, keine Datei");
    }
    if (S_ISFIFO(mode)) {
        return QStringLiteral("das ist eine benannte Pipe, keine Datei");
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return QStringLiteral("das ist ein Gerät, keine Datei");
    }
    if (S_ISSOCK(mode)) {
        return QStringLiteral("das ist ein Socket, keine Datei");
    }
    return QStringLiteral("das ist keine gewöhnliche Datei");
}

DataFileRead Unreadable(DataFileRead::Problem problem, const QString& reason) {
    DataFileRead result;
    result.problem = problem;
    result.reason = reason;
    return result;
}

DataFileRead Failed(int error) {
    return Unreadable(DataFileRead::Problem::Failed,
                      QStringLiteral("beim Lesen trat ein Fehler auf (%1)")
                          .arg(QString::fromLocal8Bit(std::strerror(error))));
}

DataFileRead NoPermission() {
    return Unreadable(DataFileRead::Problem::NoPermission,
                      QStringLiteral("die Berechtigung zum Lesen fehlt"));
}

DataFileRead TooLarge(qint64 maxBytes) {
    return Unreadable(DataFileRead::Problem::TooLarge,
                      QStringLiteral("die Datei ist größer als %1 KB").arg(maxBytes / 1024));
}

// Up to `maxBytes` + 1 bytes, so that a file that grew past the bound since fstat is noticed.
// The number of bytes read, or -1 with errno set.
qint64 ReadBounded(int fd, qint64 sizeHint, qint64 maxBytes, QByteArray& bytes) {
    bytes.resize(qsizetype(std::min(sizeHint, maxBytes) + 1));
    qsizetype got = 0;
    while (true) {
        if (got == bytes.size()) {
            if (got > maxBytes) {
                return got;
            }
            bytes.resize(qsizetype(std::min<qint64>(maxBytes + 1, qint64(got) * 2)));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        got += n;
    }
    bytes.truncate(got);
    return got;
}

DataFileRead ReadOpened(int fd, qint64 maxBytes) {
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        return Failed(errno);
    }
    if (!S_ISREG(opened.st_mode)) {
        return Unreadable(DataFileRead::Problem::NotRegularFile, KindText(opened.st_mode));
    }
    if (opened.st_size > maxBytes) {
        return TooLarge(maxBytes);
    }
    DataFileRead result;
    const qint64 got = ReadBounded(fd, opened.st_size, maxBytes, result.bytes);
    if (got < 0) {
        return Failed(errno);
    }
    if (got > maxBytes) {
        return TooLarge(maxBytes);
    }
    result.outcome = DataFileRead::Read;
    return result;
}

}  // namespace

DataFileName ResolveDataFileName(const QString& path) {
    return Resolve(QFile::encodeName(path));
}

QString ForeignLinkReason(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const DataFileName resolved = Resolve(name);
    return resolved.outcome == DataFileName::ForeignLink ? ForeignLinkText(name, resolved)
                                                         : QString();
}

DataFileRead ReadDataFile(const QString& path, qint64 maxBytes) {
    const QByteArray original = QFile::encodeName(path);
    QByteArray name = original;
    bool throughLink = false;
    for (int attempt = 0; attempt <= MaxLinks; ++attempt) {
        const DataFileName resolved = Resolve(name);
        if (resolved.outcome == DataFileName::ForeignLink) {
            return Unreadable(DataFileRead::Problem::ForeignLink,
                              ForeignLinkText(original, resolved));
        }
        if (resolved.outcome == DataFileName::Broken) {
            return Failed(ELOOP);
        }
        name = resolved.name;
        throughLink = throughLink || resolved.throughLink;

        // A device or a FIFO is not even opened where it can be told beforehand (opening a
        // device can have effects of its own); what decides is the check of the opened file.
        struct stat named {};
        if (::lstat(name.constData(), &named) != 0) {
            if (errno != ENOENT && errno != ENOTDIR) {
                return errno == EACCES ? NoPermission() : Failed(errno);
            }
            if (!throughLink) {
                DataFileRead missing;
                missing.outcome = DataFileRead::Missing;
                return missing;
            }
            return Unreadable(
                DataFileRead::Problem::DanglingLink,
                QStringLiteral("die Datei ist ein symbolischer Link auf %1, und das gibt es nicht")
                    .arg(QFile::decodeName(name)));
        }
        if (S_ISLNK(named.st_mode)) {
            continue;  // a link took the name's place since it was resolved
        }
        if (!S_ISREG(named.st_mode)) {
            return Unreadable(DataFileRead::Problem::NotRegularFile, KindText(named.st_mode));
        }
        const int fd =
            ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
        if (fd < 0) {
            if (errno == ELOOP || errno == ENOENT) {
                continue;  // swapped or gone meanwhile: looked at again
            }
            return errno == EACCES ? NoPermission() : Failed(errno);
        }
        DataFileRead result = ReadOpened(fd, maxBytes);
        ::close(fd);
        return result;
    }
    return Failed(ELOOP);
}

}  // namespace rufblitz
