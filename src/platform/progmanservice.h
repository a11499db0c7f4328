#pragma once

#include <QString>
#include <QStringList>

#include "platform/dde.h"

namespace rufblitz {

// Program Manager's DDE service on a freedesktop desktop (its files: platform/menufiles.h). It
// understands the strings the icon dialog sends, one command per execute:
//   [CreateGroup(name,path)]   a submenu of the applications menu: a .menu file under
//                              $XDG_CONFIG_HOME/menus/applications-merged/ and a .directory
//                              entry under $XDG_DATA_HOME/desktop-directories/; it becomes the
//                              active group (an existing one is only written again)
//   [ShowGroup(name,  n)]      n = 1 makes the group active; an unknown group leaves no group
//                              active, so that a following AddItem cannot land elsewhere
//   [AddItem(cmdline,title,,)] a launcher in $XDG_DATA_HOME/applications/ for the active group;
//                              the same title in the same group replaces the launcher
//   request "PROGMAN"          the names of the groups this service made, each with CR LF
// Names are taken without surrounding blanks. Group names with control characters are refused:
// they could not stand in the CR LF separated list. A refused command leaves its reason in
// Problem().
class ProgManService final : public DdeService {
  public:
    QString Request(const QString& item) override;
    bool Execute(const QString& command) override;
    QString Problem() const override { return problem_; }

  private:
    bool CreateGroup(const QString& name);
    bool ShowGroup(const QString& name, int showCommand);
    bool AddItem(const QString& commandLine, const QString& title);
    bool Refuse(const QString& reason);

    QString activeGroup_;  // the file stem of the active group; empty when none
    QString problem_;
};

// What stands in for the Windows directory, the path argument of CreateGroup: $XDG_DATA_HOME,
// the folder that holds the group and item files.
QString WindowsDirectory();

// An item command line split into the program and its arguments: the program is everything up
// to the first " /" before which an executable file lies (else up to the first " /"), the rest
// after the blank is one argument ("/Hans Meier").
QStringList SplitItemCommandLine(const QString& commandLine);

// What a launcher runs for `arguments`: when the program's directory came from $RUFBLITZ_HOME,
// "env RUFBLITZ_HOME=<that directory> <arguments>", so that the launcher pages from the same
// files whatever the desktop's environment holds; otherwise `arguments` as they are.
QStringList WithProgramDirectory(const QStringList& arguments);

}  // namespace rufblitz
