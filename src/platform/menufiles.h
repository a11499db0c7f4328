#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace rufblitz {

// Our part of the freedesktop applications menu. A group is a submenu: a .directory entry that
// names it and a .menu file that merges it into the menu; an item is a launcher in the
// applications folder, filed under its group by a category. Each file carries the group's name
// under X-Rufblitz-Group, by which our files are told from those of other programs and found
// again. File names are "rufblitz-" and the encoded group name (the group's stem), for a launcher
// followed by "-" and the encoded title, each with a counter where names collide.

// Where the files go; empty when no home directory is known.
QString LauncherDirectory();        // $XDG_DATA_HOME/applications
QString DirectoryEntryDirectory();  // $XDG_DATA_HOME/desktop-directories
QString MenuDirectory();            // $XDG_CONFIG_HOME/menus/applications-merged

struct MenuGroup {
    QString Stem;
    QString Name;
};

// The groups we made, found by their .directory files, in the order of their names ignoring case.
QList<MenuGroup> MenuGroups();
// The stem of the group named `name` exactly; empty when there is none.
QString MenuGroupStem(const QString& name);
// The name of the group with that stem; nullopt when its .directory entry is gone or not ours.
std::optional<QString> MenuGroupName(const QString& stem);

// Writes the .directory entry and the .menu file of the group `name`, under its stem when it
// exists (which mends a .menu file that has gone missing), else under a new one. The stem;
// empty when the files could not be written, and then `problem` says why, in German.
QString WriteMenuGroup(const QString& name, QString* problem = nullptr);

// Writes the launcher `title` of the group (stem and name) that starts `exec`; one of the same
// title in the same group is replaced. False when it could not be written, and then `problem`
// says why, in German.
bool WriteLauncher(const QString& groupStem, const QString& groupName, const QString& title,
                   const QStringList& exec, QString* problem = nullptr);

}  // namespace rufblitz
