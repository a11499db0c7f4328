// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace rufblitz {

// The directory that holds Rufblitz.INI, EMPFANG.RBX and LOG.DAT: $RUFBLITZ_HOME when set,
// otherwise the executable's directory when it is writable and not an installation's bin
// directory, otherwise $XDG_CONFIG_HOME/rufblitz (by the rule of platform/xdg.h; created when
// missing), and the executable's directory after all when no home directory is known.
QString ProgramDirectory();

// True when `executableDirectory` is the bin directory of an installation (it has a sibling
// share/rufblitz): then it is no place for the program's files.
bool IsInstalledLayout(const QString& executableDirectory);

// The running executable's directory and full path.
QString ExecutableDirectory();
QString ExecutablePath();

// Directory and file name joined by exactly one "/": blanks around the directory and one
// trailing NUL are dropped first, and no "/" is added when the directory already ends with one.
QString JoinPath(const QString& directory, const QString& file);

// The path of the file `canonicalName` in `directory`, its name compared without case (ASCII
// letters), as on Windows: a program directory copied from there may hold RUFBLITZ.INI or
// log.dat. The canonical spelling wins when it exists (whatever it is, a dangling link too);
// otherwise, of the names that differ from it only in case, the first in byte order, so that
// every run takes the same one (upper case sorts first: "LOG.DAT" < "Log.dat" < "log.dat").
// Without any, JoinPath(directory, canonicalName), so that a new file gets the canonical name.
QString FindFileIgnoringCase(const QString& directory, const QString& canonicalName);

}  // namespace rufblitz
