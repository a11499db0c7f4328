#include "platform/paths.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/text.h"

namespace rufblitz {

namespace {

bool IsWritableDirectory(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir() &&
           ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

}  // namespace

bool IsInstalledLayout(const QString& executableDirectory) {
    return QFileInfo(executableDirectory + QStringLiteral("/../share/rufblitz")).isDir();
}

QString ExecutablePath() {
    if (QCoreApplication::instance() != nullptr) {
        return QCoreApplication::applicationFilePath();
    }
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString ExecutableDirectory() {
    if (QCoreApplication::instance() != nullptr) {
        return QCoreApplication::applicationDirPath();
    }
    return QFileInfo(ExecutablePath()).absolutePath();
}

QString ProgramDirectory() {
    const QString home = qEnvironmentVariable("RUFBLITZ_HOME");
    if (!home.isEmpty()) {
        return home;
    }
    // Installed, the executable's directory is a bin directory shared with other programs
    // (read-only system-wide, writable under ~/.local); the files then live in the user's
    // configuration directory instead. An installation is told by its share/rufblitz.
    const QString exeDir = ExecutableDirectory();
    if (IsWritableDirectory(exeDir) && !IsInstalledLayout(exeDir)) {
        return exeDir;
    }
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || QDir::isRelativePath(config)) {
        config = QDir::homePath() + QStringLiteral("/.config");
    }
    const QString dir = config + QStringLiteral("/rufblitz");
    QDir().mkpath(dir);
    return dir;
}

QString JoinPath(const QString& directory, const QString& file) {
    QString joined = TrimBlanksAndTabs(directory);
    if (joined.endsWith(QChar(u'\0'))) {
        joined.chop(1);
    }
    if (!joined.endsWith(QLatin1Char('/'))) {
        joined += QLatin1Char('/');
    }
    return joined + file;
}

}  // namespace rufblitz
