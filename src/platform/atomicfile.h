// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace rufblitz {

// Replaces the file at `path` by `bytes` so that a crash at any moment leaves either the old or
// the new content, never a mixture: the bytes go to a temporary file of this write's own beside
// it ("<file>.tmp-" and six letters or digits, created exclusively, so that no file planted under
// such a name is ever written), are flushed to the disk and then renamed over the file. A
// symbolic link of ours or root's is followed and its target replaced, one of another user is not
// (see platform/datafile.h); the file keeps its permissions, and a new one gets those a plain
// create would give it. Each writer holds a lock on its temporary file
// while it works; temporaries of that pattern for the same file that no writer holds (a crash
// left them) are removed by the next write, so that they do not pile up. A file named exactly
// "<file>.tmp" is left alone. False when the file could not be written (no room, no right, no
// directory, not a regular file); it is then as it was, and no temporary file is left behind.
bool SaveFileAtomically(const QString& path, const QByteArray& bytes);

// The same for a file that is the program's alone and never a link: the name itself is replaced,
// a symbolic link there included (whoever owns it, nothing behind it is touched). The new file
// stays open for appending: its descriptor, or -1 when it could not be written. Nothing is opened
// by name again, so no link put there meanwhile can take the later writes.
int ReplaceFileKeepingItOpen(const QString& path, const QByteArray& bytes);

// Removes the temporaries of SaveFileAtomically that no writer holds, of every file in
// `directory`: a folder whose files get new names keeps no leftovers of a crash under names that
// are never written again.
void RemoveWriteLeftovers(const QString& directory);

// Writes all of `bytes` to the descriptor, going on after a short write or an interrupted one.
// False when the file takes no more (no room, over the size limit, an I/O error).
bool WriteAllBytes(int fd, const QByteArray& bytes);

}  // namespace rufblitz
