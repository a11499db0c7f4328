// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/text.h"
#include "platform/xdg.h"

namespace rufblitz {

namespace {

bool SameNameIgnoringAsciiCase(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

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
    QString home = qEnvironmentVariable("RUFBLITZ_HOME");
    if (!home.isEmpty()) {
        return home;
    }
    // Installed, the executable's directory is a bin directory shared with other programs
    // (read-only system-wide, writable under ~/.local); the files then live in the user's
    // configuration directory instead. An installation is told by its share/rufblitz.
    QString exeDir = ExecutableDirectory();
    if (IsWritableDirectory(exeDir) && !IsInstalledLayout(exeDir)) {
        return exeDir;
    }
    const QString config = XdgConfigHome();
    if (config.isEmpty()) {
        // No home directory to put them in: where the Windows program kept them.
        return exeDir;
    }
    QString dir = config + QStringLiteral("/rufblitz");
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

QString FindFileIgnoringCase(const QString& directory, const QString& canonicalName) {
    QString exact = JoinPath(directory, canonicalName);
    struct stat st {};
    if (::lstat(QFile::encodeName(exact).constData(), &st) == 0) {
        return exact;
    }
    const QString folder = exact.left(exact.size() - canonicalName.size());
    DIR* entries = ::opendir(QFile::encodeName(folder).constData());
    if (entries == nullptr) {
        return exact;
    }
    // Names as bytes: a name that is not valid in the locale's encoding can still be compared.
    const QByteArray wanted = QFile::encodeName(canonicalName);
    QByteArray best;
    while (const dirent* entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        if (SameNameIgnoringAsciiCase(name, wanted) && (best.isEmpty() || name < best)) {
            best = name;
        }
    }
    ::closedir(entries);
    return best.isEmpty() ? exact : folder + QFile::decodeName(best);
}

}  // namespace rufblitz
