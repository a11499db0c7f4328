#pragma once

#include <QByteArray>
#include <QString>

namespace rufblitz {

// Replaces the file at `path` by `bytes` so that a crash at any moment leaves either the old or
// the new content, never a mixture: the bytes go to "<file>.tmp" beside it, are flushed to the
// disk and then renamed over the file. A symbolic link is followed and its target replaced; the
// file keeps its permissions. A temporary file that a crash left behind is taken over by the
// next write, so there is never more than one per file, and nothing ever reads it as data.
// False when the file could not be written (no room, no right, no directory); it is then as it
// was, and no temporary file is left behind.
bool SaveFileAtomically(const QString& path, const QByteArray& bytes);

}  // namespace rufblitz
