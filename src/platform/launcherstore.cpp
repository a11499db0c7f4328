// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/launcherstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

#include "platform/atomicfile.h"
#include "platform/desktopentry.h"
#include "platform/text.h"
#include "platform/xdg.h"

namespace rufblitz {

namespace {

const QString FilePrefix = QStringLiteral("rufblitz-");
const QString GroupKey = QStringLiteral("X-Rufblitz-Group");
const QString DirectorySuffix = QStringLiteral(".directory");
const QString MenuSuffix = QStringLiteral(".menu");
const QString LauncherSuffix = QStringLiteral(".desktop");
// Room for the encoded group and title in a file name: both together with prefix, counter and
// suffix stay well below the 255 bytes a file name may have.
constexpr qsizetype MaxEncodedLength = 96;
constexpr int MaxCounter = 9999;

QString Below(const QString& base, const QString& folder) {
    return base.isEmpty() ? QString() : base + folder;
}

const QString NoHomeText =
    QStringLiteral("Es ist kein persönlicher Ordner bekannt (HOME ist nicht gesetzt).");

// "" when the file was written, else why not.
QString WriteFile(const QString& folder, const QString& fileName, const QString& text) {
    if (folder.isEmpty()) {
        return NoHomeText;
    }
    if (!QDir().mkpath(folder)) {
        return QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(folder);
    }
    const QString path = folder + QLatin1Char('/') + fileName;
    if (!SaveFileAtomically(path, text.toUtf8())) {
        return QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(path);
    }
    return {};
}

// A file name `stem` + suffix in `folder` that is free or already belongs to `owns`: the stem
// itself, then stem-2, stem-3 and so on. Empty when none is left, and then `problem` says why.
template <typename Owns>
QString UniqueStem(const QString& folder, const QString& stem, const QString& suffix, Owns owns,
                   QString& problem) {
    if (folder.isEmpty()) {
        problem = NoHomeText;
        return {};
    }
    for (int n = 1; n <= MaxCounter; ++n) {
        QString candidate = n == 1 ? stem : stem + QStringLiteral("-%1").arg(n);
        const QString path = folder + QLatin1Char('/') + candidate + suffix;
        if (!QFileInfo::exists(path) || owns(ReadDesktopEntryKeys(path))) {
            return candidate;
        }
    }
    problem = QStringLiteral("Im Ordner %1 ist kein Dateiname dafür mehr frei.").arg(folder);
    return {};
}

QString MenuText(const QString& stem) {
    // The stem holds only [A-Za-z0-9_-]: nothing in it needs escaping in XML. Every menu file
    // carries freedesktop's document type, public and system identifier as they are published,
    // so that a desktop can tell the format's version.
    return QStringLiteral(
               "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">\n"
               "<Menu>\n"
               "  <Name>Applications</Name>\n"
               "  <Menu>\n"
               "    <Name>%1</Name>\n"
               "    <Directory>%1.directory</Directory>\n"
               "    <Include>\n"
               "      <Category>X-%1</Category>\n"
               "    </Include>\n"
               "  </Menu>\n"
               "</Menu>\n")
        .arg(stem);
}

struct Group {
    QString Stem;
    QString Name;
};

// Our groups, found by their .directory files, in the order of their names ignoring case.
QList<Group> ReadGroups() {
    const QString directories = DirectoryEntryDirectory();
    if (directories.isEmpty()) {
        return {};
    }
    QList<Group> groups;
    const QDir folder(directories);
    const QStringList files = folder.entryList({FilePrefix + QLatin1Char('*') + DirectorySuffix},
                                               QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const auto keys = ReadDesktopEntryKeys(folder.filePath(file));
        if (keys.contains(GroupKey)) {
            groups.append({QFileInfo(file).completeBaseName(), keys.value(GroupKey)});
        }
    }
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        return QString::compare(a.Name, b.Name, Qt::CaseInsensitive) < 0;
    });
    return groups;
}

// The stem of the group named `name` exactly; empty when there is none.
QString StemOf(const QString& name) {
    for (const Group& group : ReadGroups()) {
        if (group.Name == name) {
            return group.Stem;
        }
    }
    return {};
}

// What a launcher runs for `arguments`: with "env RUFBLITZ_HOME=<that directory>" before them
// when the program's directory came from there, so that the launcher pages from the same files.
QStringList WithProgramDirectory(const QStringList& arguments) {
    const QString home = qEnvironmentVariable("RUFBLITZ_HOME");
    if (home.isEmpty()) {
        return arguments;
    }
    return QStringList{QStringLiteral("env"),
                       QStringLiteral("RUFBLITZ_HOME=") + QFileInfo(home).absoluteFilePath()} +
           arguments;
}

}  // namespace

QString LauncherDirectory() {
    return Below(XdgDataHome(), QStringLiteral("/applications"));
}
QString DirectoryEntryDirectory() {
    return Below(XdgDataHome(), QStringLiteral("/desktop-directories"));
}
QString MenuDirectory() {
    return Below(XdgConfigHome(), QStringLiteral("/menus/applications-merged"));
}

QStringList LauncherStore::Groups() const {
    QStringList names;
    for (const Group& group : ReadGroups()) {
        names.append(group.Name);
    }
    return names;
}

QString LauncherStore::CreateGroup(const QString& given) {
    const QString name = TrimBlanksAndTabs(given);
    if (name.isEmpty()) {
        return QStringLiteral("Die Programm-Gruppe braucht einen Namen.");
    }
    if (HasControlCharacter(name)) {
        return QStringLiteral("Der Name der Programm-Gruppe enthält ein Steuerzeichen.");
    }
    QString stem = StemOf(name);
    if (stem.isEmpty()) {
        QString problem;
        stem = UniqueStem(
            DirectoryEntryDirectory(), FilePrefix + EncodeForFileName(name, MaxEncodedLength),
            DirectorySuffix,
            [&](const QHash<QString, QString>& keys) { return keys.value(GroupKey) == name; },
            problem);
        if (stem.isEmpty()) {
            return problem;
        }
    }
    const QString entry = QStringLiteral(
                              "[Desktop Entry]\n"
                              "Type=Directory\n"
                              "Name=%1\n"
                              "Icon=rufblitz\n"
                              "%2=%1\n")
                              .arg(DesktopEntryString(name), GroupKey);
    // The .directory entry last: it is what makes the group exist, so a group whose menu file
    // could not be written is not taken for one a launcher can go into.
    const QString menuPath = MenuDirectory() + QLatin1Char('/') + stem + MenuSuffix;
    const bool menuExisted = QFileInfo::exists(menuPath);
    if (QString problem = WriteFile(MenuDirectory(), stem + MenuSuffix, MenuText(stem));
        !problem.isEmpty()) {
        return problem;
    }
    if (QString problem = WriteFile(DirectoryEntryDirectory(), stem + DirectorySuffix, entry);
        !problem.isEmpty()) {
        if (!menuExisted) {
            QFile::remove(menuPath);
        }
        return problem;
    }
    return {};
}

QString LauncherStore::AddLauncher(const QString& group, const QString& title,
                                   const QStringList& arguments) {
    const QString groupName = TrimBlanksAndTabs(group);
    const QString groupStem = groupName.isEmpty() ? QString() : StemOf(groupName);
    if (groupStem.isEmpty()) {
        return QStringLiteral("Die Programm-Gruppe %1 gibt es nicht.").arg(groupName);
    }
    const QString name = TrimBlanksAndTabs(title);
    // No argument of a program can hold a NUL character.
    const auto holdsNul = [](const QString& text) { return text.contains(QChar(u'\0')); };
    if (arguments.isEmpty() || arguments.first().isEmpty() ||
        std::any_of(arguments.begin(), arguments.end(), holdsNul) || holdsNul(name)) {
        return QStringLiteral("Der Befehl des Icons ist leer oder enthält ein Nullzeichen.");
    }
    QString problem;
    const QString stem = UniqueStem(
        LauncherDirectory(),
        groupStem + QLatin1Char('-') + EncodeForFileName(name, MaxEncodedLength), LauncherSuffix,
        [&](const QHash<QString, QString>& keys) {
            return keys.value(GroupKey) == groupName && keys.value(QStringLiteral("Name")) == name;
        },
        problem);
    if (stem.isEmpty()) {
        return problem;
    }
    const QString launcher =
        QStringLiteral(
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=%1\n"
            "Exec=%2\n"
            "Icon=rufblitz\n"
            "Terminal=false\n"
            "Categories=X-%3;\n"
            "%4=%5\n")
            .arg(DesktopEntryString(name), DesktopEntryExec(WithProgramDirectory(arguments)),
                 groupStem, GroupKey, DesktopEntryString(groupName));
    return WriteFile(LauncherDirectory(), stem + LauncherSuffix, launcher);
}

}  // namespace rufblitz
