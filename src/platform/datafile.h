// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace rufblitz {

// A symbolic link at a data file is followed only when we or root own it. The program's
// directory may be one that others can write, and a link of theirs would have us read or replace
// a file of their choosing with our rights. Each link is checked on the link itself, opened
// without being followed, so that a link swapped in after the check is never the one followed.
// Checked are the file's own name and the names its links lead to, not the directories above.

// Where reads and writes of the data file at `path` go.
struct DataFileName {
    enum Outcome {
        Found,        // `name` is no symbolic link: the file, or where a new one goes
        ForeignLink,  // `link` belongs to another user (`owner`) and is not followed
        Broken,       // a chain of too many links, or a link that could not be read
    };
    Outcome outcome = Broken;
    QByteArray name;           // Found
    bool throughLink = false;  // Found: a link of ours or root's led there
    QString link;              // ForeignLink: the link itself, `path` or one further on
    QString owner;             // ForeignLink: the account that owns it
};
DataFileName ResolveDataFileName(const QString& path);

// Why `path` is not followed, as a German clause ("die Datei ist ein symbolischer Link des
// Benutzers ..."), or "" when it leads through no other user's link.
QString ForeignLinkReason(const QString& path);

// Reading one of the program's data files whole. Only a regular file of at most `maxBytes` bytes
// is data: a FIFO would block the program, a device such as /dev/zero never ends, and an
// oversized file is no file the program wrote. Those count as unreadable, like a file without
// read permission or behind another user's link, so that no write replaces what we never saw.
struct DataFileRead {
    enum Outcome {
        Read,        // `bytes` holds the whole file
        Missing,     // no such name (a dangling symbolic link is a name, so not missing)
        Unreadable,  // anything else; `problem` and `reason` say what
    };
    enum class Problem {
        None,
        NoPermission,
        NotRegularFile,
        TooLarge,
        ForeignLink,
        DanglingLink,
        Failed,  // an I/O error, a chain of too many links
    };
    Outcome outcome = Unreadable;
    Problem problem = Problem::None;
    // Unreadable: why, as a German clause that fits after "... kann nicht gelesen werden: ".
    QString reason{};
    QByteArray bytes{};
};

// Opens without blocking and checks the opened file itself, so that nothing can be swapped in
// between the check and the read; reads at most `maxBytes` + 1 bytes.
DataFileRead ReadDataFile(const QString& path, qint64 maxBytes);

}  // namespace rufblitz
