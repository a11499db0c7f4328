// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace rufblitz {

// Where the program's files lie: its directory and the three data files in it. A program
// directory copied from Windows may spell the names in any case; the file found is read and
// rewritten under its own name, and only a new file gets the canonical one.
struct ProgramPaths {
    QString ProgramDirectory;

    QString IniPath() const;
    QString BookPath() const;
    QString LogPath() const;
};

}  // namespace rufblitz
