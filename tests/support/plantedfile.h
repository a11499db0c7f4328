// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace rufblitz::test {

class TempProgramDir;

// Something in place of a data file that the program never wrote: a FIFO, a link to a FIFO, to
// /dev/zero or to nothing, or a regular file larger than the reader's bound; and where a test asks
// for them, a directory or another user's link to a file. A reader must take each as unreadable
// and leave it as it is.
class PlantedFile {
  public:
    // The rows of column "kind"; `tooLargeRow` names the oversized row ("over 1 MiB").
    static void AddRows(const char* tooLargeRow);
    // The rows of columns "kind" and "reason", the latter what the program says of the thing
    // ("%1" stands for the program's directory), with the directory and another user's link
    // among them; the reader's bound is `boundKB` KB.
    static void AddRowsWithReasons(const char* tooLargeRow, int boundKB);
    // Why `kind` cannot be planted here; empty when it can.
    static QString WhyNot(const QString& kind);

    // Puts `kind` at `fileName` in `dir`; `oversized` is the content of the "too large" kind.
    bool Plant(const TempProgramDir& dir, const QString& fileName, const QString& kind,
               const QByteArray& oversized);
    // Empty when the thing, the folder around it and an oversized file's content are as planted;
    // otherwise what changed.
    QString Changes() const;

  private:
    QStringList Entries() const;

    const TempProgramDir* dir_ = nullptr;
    QString fileName_;
    QString kind_;
    QByteArray oversized_;
    struct stat planted_ {};
    QStringList entries_;
};

}  // namespace rufblitz::test
