#include "platform/atomicfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace rufblitz {

namespace {

bool WriteAll(int fd, const QByteArray& bytes) {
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

}  // namespace

bool SaveFileAtomically(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    const QString target = info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath();
    const QByteArray finalName = QFile::encodeName(target);
    const QByteArray tempName = finalName + ".tmp";
    const QByteArray directory = QFile::encodeName(QFileInfo(target).absolutePath());

    struct stat existing {};
    bool exists = false;
    if (::stat(finalName.constData(), &existing) == 0) {
        // A directory or a device is no data file, and a file made read-only stays as it is.
        if (!S_ISREG(existing.st_mode) || ::access(finalName.constData(), W_OK) != 0) {
            return false;
        }
        exists = true;
    } else if (errno != ENOENT) {
        return false;
    }

    // Two writers (two copies of the program on one directory) must not fill one temporary
    // file together: whoever holds its lock writes, the other fails like a full disk. A writer
    // that was killed holds no lock any more, so its leftover is simply taken over.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                              exists ? (existing.st_mode & 07777) : 0666);
        if (fd < 0) {
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        // Locked, but it may be the file another writer has just renamed into place.
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd, &opened) != 0 || ::stat(tempName.constData(), &named) != 0 ||
            !SameFile(opened, named)) {
            ::close(fd);
            continue;
        }
        const bool written = ::ftruncate(fd, 0) == 0 &&
                             (!exists || ::fchmod(fd, existing.st_mode & 07777) == 0) &&
                             WriteAll(fd, bytes) && ::fsync(fd) == 0 &&
                             ::rename(tempName.constData(), finalName.constData()) == 0;
        if (!written) {
            ::unlink(tempName.constData());
        }
        ::close(fd);
        if (written) {
            SyncDirectory(directory);
        }
        return written;
    }
    return false;
}

}  // namespace rufblitz
