#pragma once

#include <QByteArray>
#include <QString>

namespace rufblitz {

// Reading one of the program's data files whole. Only a regular file (a symbolic link is
// followed) of at most `maxBytes` bytes is data: a FIFO would block the program, a device such as
// /dev/zero never ends, and an oversized file is no file the program wrote. Those count as
// unreadable, like a file without read permission, so that no write replaces what we never saw.
struct DataFileRead {
    enum Outcome {
        Read,        // `bytes` holds the whole file
        Missing,     // no such name (a dangling symbolic link is a name, so not missing)
        Unreadable,  // anything else: no right, not a regular file, too large, an I/O error
    };
    Outcome outcome = Unreadable;
    QByteArray bytes;
};

// Opens without blocking and checks the opened file itself, so that nothing can be swapped in
// between the check and the read; reads at most `maxBytes` + 1 bytes.
DataFileRead ReadDataFile(const QString& path, qint64 maxBytes);

}  // namespace rufblitz
