// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace rufblitz {

// Where the icon dialog places its launchers: our part of the freedesktop applications menu. A
// group is a submenu: a .directory entry that names it and a .menu file that merges it into the
// menu; a launcher is a .desktop file in the applications folder, filed under its group by a
// category. Each file carries the group's name under X-Rufblitz-Group, by which our files are
// told from those of other programs and found again. File names are "rufblitz-" and the encoded
// group name (the group's stem), for a launcher followed by "-" and the encoded title, each with
// a counter where names collide.
//
// Everything is read from the files at each call; nothing is remembered between calls. Every
// change says whether it worked: "" when it did, else why not, in German, for the user.
class LauncherStore {
  public:
    virtual ~LauncherStore() = default;

    // The names of our groups, in the order of their names ignoring case.
    virtual QStringList Groups() const;
    // Makes the group `name`, or writes an existing one's files again (which mends a .menu file
    // that has gone missing). Blanks and tabs around the name do not count; a name with a
    // control character is refused, as the group list could not show it.
    virtual QString CreateGroup(const QString& name);
    // Places the launcher `title` in the existing group `group` (blanks and tabs around both do
    // not count). It starts exactly `arguments`, the program first; when the program's directory
    // came from $RUFBLITZ_HOME, under that directory whatever the desktop's environment holds.
    // A launcher of the same title in the same group is replaced.
    virtual QString AddLauncher(const QString& group, const QString& title,
                                const QStringList& arguments);
};

// The folders the store writes to; empty when no home directory is known.
QString LauncherDirectory();        // $XDG_DATA_HOME/applications
QString DirectoryEntryDirectory();  // $XDG_DATA_HOME/desktop-directories
QString MenuDirectory();            // $XDG_CONFIG_HOME/menus/applications-merged

}  // namespace rufblitz
