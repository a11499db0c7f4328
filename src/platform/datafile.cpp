#include "platform/datafile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>

namespace rufblitz {

namespace {

bool NoSuchName(const QByteArray& name) {
    struct stat st {};
    return ::lstat(name.constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// Up to `maxBytes` + 1 bytes, so that a file that grew past the bound since fstat is noticed.
bool ReadBounded(int fd, qint64 sizeHint, qint64 maxBytes, QByteArray& bytes) {
    bytes.resize(qsizetype(std::min(sizeHint, maxBytes) + 1));
    qsizetype got = 0;
    while (true) {
        if (got == bytes.size()) {
            if (got > maxBytes) {
                return false;
            }
            bytes.resize(qsizetype(std::min<qint64>(maxBytes + 1, qint64(got) * 2)));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break;
        }
        got += n;
    }
    bytes.truncate(got);
    return got <= maxBytes;
}

}  // namespace

DataFileRead ReadDataFile(const QString& path, qint64 maxBytes) {
    DataFileRead result;
    const QByteArray name = QFile::encodeName(path);

    // A device or a FIFO is not even opened where it can be told beforehand (opening a device
    // can have effects of its own); what decides is the check of the opened file below.
    struct stat named {};
    if (::stat(name.constData(), &named) == 0 && !S_ISREG(named.st_mode)) {
        return result;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if ((errno == ENOENT || errno == ENOTDIR) && NoSuchName(name)) {
            result.outcome = DataFileRead::Missing;
        }
        return result;
    }
    struct stat opened {};
    const bool whole = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                       opened.st_size <= maxBytes &&
                       ReadBounded(fd, opened.st_size, maxBytes, result.bytes);
    ::close(fd);
    if (whole) {
        result.outcome = DataFileRead::Read;
    } else {
        result.bytes.clear();
    }
    return result;
}

}  // namespace rufblitz
