#include "platform/menufiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

#include "platform/atomicfile.h"
#include "platform/desktopentry.h"
#include "platform/xdg.h"

namespace rufblitz {

namespace {

const QString FilePrefix = QStringLiteral("rufblitz-");
const QString GroupKey = QStringLiteral("X-Rufblitz-Group");
// MenuText spells this ending out in its Directory element, so the two must change together.
const QString DirectorySuffix = QStringLiteral(".directory");
const QString MenuSuffix = QStringLiteral(".menu");
const QString LauncherSuffix = QStringLiteral(".desktop");
// Room for the encoded group and title in a file name: both together with prefix, counter and
// suffix stay well below the 255 bytes a file name may have.
constexpr qsizetype MaxEncodedLength = 96;
// With four digits at most, the longest launcher name is 9 + 96 + 5 for the group stem, 1 + 96 for
// the title and 5 + 8 for counter and suffix, 220 bytes in all, as long as the encoder keeps to
// its limit.
constexpr int MaxCounter = 9999;

// An unknown base must stay empty: with the folder appended it would become a path at the file
// system's root, and the callers' isEmpty tests would miss it.
QString Below(const QString& base, const QString& folder) {
    return base.isEmpty() ? QString() : base + folder;
}

const QString NoHomeText =
    QStringLiteral("Es ist kein persönlicher Ordner bekannt (HOME ist nicht gesetzt).");

void Tell(QString* problem, const QString& text) {
    if (problem != nullptr) {
        *problem = text;
    }
}

bool WriteFile(const QString& folder, const QString& fileName, const QString& text,
               QString* problem) {
    if (folder.isEmpty()) {
        Tell(problem, NoHomeText);
        return false;
    }
    if (!QDir().mkpath(folder)) {
        Tell(problem, QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(folder));
        return false;
    }
    const QString path = folder + QLatin1Char('/') + fileName;
    if (!SaveFileAtomically(path, text.toUtf8())) {
        Tell(problem, QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(path));
        return false;
    }
    return true;
}

// A file name `stem` + suffix in `folder` that is free or already belongs to `owns`: the stem
// itself, then stem-2, stem-3 and so on. Empty when none is left.
template <typename Owns>
QString UniqueStem(const QString& folder, const QString& stem, const QString& suffix, Owns owns,
                   QString* problem) {
    if (folder.isEmpty()) {
        Tell(problem, NoHomeText);
        return {};
    }
    for (int n = 1; n <= MaxCounter; ++n) {
        QString candidate = n == 1 ? stem : stem + QStringLiteral("-%1").arg(n);
        const QString path = folder + QLatin1Char('/') + candidate + suffix;
        if (!QFileInfo::exists(path) || owns(ReadDesktopEntryKeys(path))) {
            return candidate;
        }
    }
    Tell(problem, QStringLiteral("Im Ordner %1 ist kein Dateiname dafür mehr frei.").arg(folder));
    return {};
}

// The one argument fills every %1. For the stem rufblitz-Games the submenu takes its title from
// rufblitz-Games.directory and collects launchers of category X-rufblitz-Games, which
// WriteLauncher must write in just that form.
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

QList<MenuGroup> MenuGroups() {
    const QString directories = DirectoryEntryDirectory();
    if (directories.isEmpty()) {
        return {};
    }
    QList<MenuGroup> groups;
    const QDir folder(directories);
    const QStringList files = folder.entryList({FilePrefix + QLatin1Char('*') + DirectorySuffix},
                                               QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const auto keys = ReadDesktopEntryKeys(folder.filePath(file));
        if (keys.contains(GroupKey)) {
            groups.append({QFileInfo(file).completeBaseName(), keys.value(GroupKey)});
        }
    }
    // Stable, so names that differ only in case keep the file name order of the listing.
    std::stable_sort(groups.begin(), groups.end(), [](const MenuGroup& a, const MenuGroup& b) {
        return QString::compare(a.Name, b.Name, Qt::CaseInsensitive) < 0;
    });
    return groups;
}

QString MenuGroupStem(const QString& name) {
    for (const MenuGroup& group : MenuGroups()) {
        // Case counts here, unlike in the sorting: "Games" and "games" are two groups.
        if (group.Name == name) {
            return group.Stem;
        }
    }
    return {};
}

std::optional<QString> MenuGroupName(const QString& stem) {
    const QString directories = DirectoryEntryDirectory();
    if (directories.isEmpty() || stem.isEmpty()) {
        return std::nullopt;
    }
    const auto keys = ReadDesktopEntryKeys(directories + QLatin1Char('/') + stem + DirectorySuffix);
    // Tests for the key and not for its text, so a group with an empty name is still told from a
    // missing one.
    if (!keys.contains(GroupKey)) {
        return std::nullopt;
    }
    return keys.value(GroupKey);
}

QString WriteMenuGroup(const QString& name, QString* problem) {
    QString stem = MenuGroupStem(name);
    if (stem.isEmpty()) {
        stem = UniqueStem(
            DirectoryEntryDirectory(), FilePrefix + EncodeForFileName(name, MaxEncodedLength),
            DirectorySuffix,
            [&](const QHash<QString, QString>& keys) { return keys.value(GroupKey) == name; },
            problem);
        if (stem.isEmpty()) {
            return {};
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
    // could not be written is not taken for one an item can go into.
    const QString menuPath = MenuDirectory() + QLatin1Char('/') + stem + MenuSuffix;
    const bool menuExisted = QFileInfo::exists(menuPath);
    if (!WriteFile(MenuDirectory(), stem + MenuSuffix, MenuText(stem), problem)) {
        return {};
    }
    if (!WriteFile(DirectoryEntryDirectory(), stem + DirectorySuffix, entry, problem)) {
        if (!menuExisted) {
            QFile::remove(menuPath);
        }
        return {};
    }
    return stem;
}

bool WriteLauncher(const QString& groupStem, const QString& groupName, const QString& title,
                   const QStringList& exec, QString* problem) {
    const QString stem = UniqueStem(
        LauncherDirectory(),
        groupStem + QLatin1Char('-') + EncodeForFileName(title, MaxEncodedLength), LauncherSuffix,
        [&](const QHash<QString, QString>& keys) {
            return keys.value(GroupKey) == groupName && keys.value(QStringLiteral("Name")) == title;
        },
        problem);
    if (stem.isEmpty()) {
        return false;
    }
    const QString launcher = QStringLiteral(
                                 "[Desktop Entry]\n"
                                 "Type=Application\n"
                                 "Name=%1\n"
                                 "Exec=%2\n"
                                 "Icon=rufblitz\n"
                                 "Terminal=false\n"
                                 "Categories=X-%3;\n"
                                 "%4=%5\n")
                                 .arg(DesktopEntryString(title), DesktopEntryExec(exec), groupStem,
                                      GroupKey, DesktopEntryString(groupName));
    return WriteFile(LauncherDirectory(), stem + LauncherSuffix, launcher, problem);
}

}  // namespace rufblitz
