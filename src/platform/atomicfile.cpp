// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/atomicfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>
#include <cerrno>
#include <optional>

#include "platform/datafile.h"

namespace rufblitz {

namespace {

// A temporary file is "<file>" + TempInfix + UniqueLength characters of UniqueChars.
constexpr char TempInfix[] = ".tmp-";
constexpr int UniqueLength = 6;
constexpr char UniqueChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int UniqueCharCount = int(sizeof(UniqueChars)) - 1;

// So that the rename itself survives a power cut; a file system that cannot do it still has the
// whole file under one of the two names.
void SyncDirectory(const QByteArray& directory) {
    const int fd = ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// An empty `prefix` stands for the temporaries of any file.
bool IsTemporaryName(const QByteArray& name, const QByteArray& prefix) {
    if (prefix.isEmpty()) {
        const qsizetype infix = name.size() - UniqueLength - qsizetype(sizeof TempInfix - 1);
        return infix > 0 && name.indexOf(TempInfix, infix) == infix &&
               IsTemporaryName(name, name.left(infix + qsizetype(sizeof TempInfix - 1)));
    }
    if (name.size() != prefix.size() + UniqueLength || !name.startsWith(prefix)) {
        return false;
    }
    for (qsizetype i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

// Temporaries of killed writers. One is removed only when it is a regular file whose lock we
// get, and only while that name still is the file we locked: a live writer holds its lock until
// its rename, and after the rename the name is gone. Removing a name never touches the file
// behind it, even when the name is a hard link to a file elsewhere; it is opened read-only, and
// only for the lock.
void RemoveLeftovers(const QByteArray& directory, const QByteArray& prefix) {
    DIR* entries = ::opendir(directory.constData());
    if (entries == nullptr) {
        return;
    }
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        if (IsTemporaryName(name, prefix)) {
            names.append(directory + '/' + name);
        }
    }
    ::closedir(entries);

    for (const QByteArray& name : names) {
        struct stat named {};
        if (::lstat(name.constData(), &named) != 0 || !S_ISREG(named.st_mode)) {
            continue;
        }
        const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat opened {};
        struct stat still {};
        if (::fstat(fd, &opened) == 0 && SameFile(opened, named) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(name.constData(), &still) == 0 &&
            SameFile(still, opened)) {
            ::unlink(name.constData());
        }
        ::close(fd);
    }
}

// A new file under a name no one has used: O_EXCL fails on anything already there, a planted
// link or file included, and then another name is tried.
int CreateTemporary(const QByteArray& prefixPath, mode_t mode, QByteArray& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray candidate = prefixPath;
        for (int i = 0; i < UniqueLength; ++i) {
            candidate += UniqueChars[QRandomGenerator::global()->bounded(UniqueCharCount)];
        }
        const int fd = ::open(candidate.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0) {
            name = candidate;
            return fd;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

// Writes `bytes` to a fresh temporary file beside `finalName` and renames it over that name,
// whatever the name is now (a link there is replaced, never followed). `existing` is what the
// name held when it was looked at, or nothing for a new file. The new file's descriptor when
// `keepOpen`, otherwise 0; -1 when nothing was written.
int WriteReplacement(const QByteArray& finalName, const std::optional<struct stat>& existing,
                     const QByteArray& bytes, bool keepOpen) {
    const qsizetype slash = finalName.lastIndexOf('/');
    const QByteArray directory =
        slash < 0 ? QByteArray(".") : finalName.left(qMax<qsizetype>(slash, 1));
    const QByteArray prefix = finalName.mid(slash + 1) + TempInfix;

    RemoveLeftovers(directory, prefix);

    // A new file is created as a plain create would (0666 less the umask). Replacing one, the
    // temporary file is no more open to others than the file and readable for its owner (so
    // that a crash leftover can be cleaned up); it gets the file's exact mode before the rename.
    const mode_t createMode = existing ? ((existing->st_mode & 0777) | S_IRUSR | S_IWUSR) : 0666;
    for (int attempt = 0; attempt < 3; ++attempt) {
        QByteArray tempName;
        const int fd = CreateTemporary(directory + '/' + prefix, createMode, tempName);
        if (fd < 0) {
            return -1;
        }
        // Locked at once. Should another writer cleaning up have taken it in the moment before,
        // that writer removes it, and we start again under a new name.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool takenByOther = errno == EWOULDBLOCK;
            if (!takenByOther) {
                ::unlink(tempName.constData());
            }
            ::close(fd);
            if (takenByOther) {
                continue;
            }
            return -1;
        }
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd, &opened) != 0 || ::lstat(tempName.constData(), &named) != 0 ||
            !SameFile(opened, named)) {
            ::close(fd);
            continue;
        }
        const bool written = WriteAllBytes(fd, bytes) &&
                             (!existing || ::fchmod(fd, existing->st_mode & 07777) == 0) &&
                             ::fsync(fd) == 0 &&
                             ::rename(tempName.constData(), finalName.constData()) == 0;
        if (!written) {
            ::unlink(tempName.constData());
            ::close(fd);
            return -1;
        }
        SyncDirectory(directory);
        if (!keepOpen) {
            ::close(fd);
            return 0;
        }
        return fd;
    }
    return -1;
}

// What is at `name` now, when it may be replaced: nothing, or a regular file we may write (a
// directory or a device is no data file, and a file made read-only stays as it is). False when
// it may not.
bool Replaceable(const QByteArray& name, std::optional<struct stat>& existing) {
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) {
        return errno == ENOENT;
    }
    if (S_ISLNK(st.st_mode)) {
        return true;
    }
    if (!S_ISREG(st.st_mode) || ::access(name.constData(), W_OK) != 0) {
        return false;
    }
    existing = st;
    return true;
}

}  // namespace

bool SaveFileAtomically(const QString& path, const QByteArray& bytes) {
    const DataFileName resolved = ResolveDataFileName(QFileInfo(path).absoluteFilePath());
    if (resolved.outcome != DataFileName::Found) {
        return false;
    }
    std::optional<struct stat> existing;
    if (!Replaceable(resolved.name, existing)) {
        return false;
    }
    return WriteReplacement(resolved.name, existing, bytes, false) == 0;
}

int ReplaceFileKeepingItOpen(const QString& path, const QByteArray& bytes) {
    const QByteArray name = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    std::optional<struct stat> existing;
    if (!Replaceable(name, existing)) {
        return -1;
    }
    const int fd = WriteReplacement(name, existing, bytes, true);
    if (fd >= 0) {
        // Each further write goes to the end, as the file's own lines do.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_APPEND);
    }
    return fd;
}

void RemoveWriteLeftovers(const QString& directory) {
    RemoveLeftovers(QFile::encodeName(directory), QByteArray());
}

bool WriteAllBytes(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;  // no room (ENOSPC), over the size limit (EFBIG), an I/O error
        }
        done += n;
    }
    return true;
}

}  // namespace rufblitz
