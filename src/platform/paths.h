#pragma once

#include <QString>

namespace rufblitz {

// The directory that holds Rufblitz.INI, EMPFANG.RBX and LOG.DAT: $RUFBLITZ_HOME when set,
// otherwise the executable's directory when it is writable and not an installation's bin
// directory, otherwise $XDG_CONFIG_HOME/rufblitz (created when missing).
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

}  // namespace rufblitz
