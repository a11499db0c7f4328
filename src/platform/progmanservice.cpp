#include "platform/progmanservice.h"

#include <QFileInfo>
#include <QPair>

#include <algorithm>

#include "platform/menufiles.h"
#include "platform/text.h"
#include "platform/xdg.h"

namespace rufblitz {

namespace {

// "name,path" of CreateGroup: our own path argument is recognised whole (it may hold commas),
// any other path is what follows the last comma.
QString CreateGroupName(const QString& arguments) {
    const QString ours = QLatin1Char(',') + WindowsDirectory();
    if (arguments.endsWith(ours)) {
        return arguments.left(arguments.size() - ours.size());
    }
    const qsizetype comma = arguments.lastIndexOf(QLatin1Char(','));
    return comma < 0 ? arguments : arguments.left(comma);
}

// "cmdline,title" of AddItem. A recipient name may hold commas, and it stands at the end of both
// the command line and the title; the split is the first comma where the command line ends with
// " /" and a tail of the title that has no comma before it. Otherwise the first comma.
QPair<QString, QString> SplitCommandAndTitle(const QString& arguments) {
    qsizetype first = -1;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] != QLatin1Char(',')) {
            continue;
        }
        if (first < 0) {
            first = i;
        }
        const QString command = arguments.left(i);
        const QString title = arguments.mid(i + 1);
        for (qsizetype p = 0; p < title.size(); ++p) {
            if (p > 0 && title[p - 1] == QLatin1Char(',')) {
                break;
            }
            if (command.endsWith(QStringLiteral(" /") + title.mid(p))) {
                return {command, title};
            }
        }
    }
    if (first < 0) {
        return {arguments, QString()};
    }
    return {arguments.left(first), arguments.mid(first + 1)};
}

}  // namespace

QString WindowsDirectory() {
    return XdgDataHome();
}

QStringList SplitItemCommandLine(const QString& commandLine) {
    // The program's own path may hold " /" (a folder "pd /bin"): the program ends at the first
    // " /" before which an executable file lies. A recipient name comes after the program, so
    // it cannot change which program runs.
    const QString separator = QStringLiteral(" /");
    qsizetype first = -1;
    for (qsizetype cut = commandLine.indexOf(separator); cut >= 0;
         cut = commandLine.indexOf(separator, cut + 1)) {
        if (first < 0) {
            first = cut;
        }
        const QFileInfo program(commandLine.left(cut));
        if (program.isFile() && program.isExecutable()) {
            first = cut;
            break;
        }
    }
    if (first < 0) {
        return {commandLine};
    }
    return {commandLine.left(first), commandLine.mid(first + 1)};
}

QStringList WithProgramDirectory(const QStringList& arguments) {
    const QString home = qEnvironmentVariable("RUFBLITZ_HOME");
    if (home.isEmpty()) {
        return arguments;
    }
    return QStringList{QStringLiteral("env"),
                       QStringLiteral("RUFBLITZ_HOME=") + QFileInfo(home).absoluteFilePath()} +
           arguments;
}

QString ProgManService::Request(const QString& item) {
    if (item.compare(QStringLiteral("PROGMAN"), Qt::CaseInsensitive) != 0) {
        return {};
    }
    QString list;
    for (const MenuGroup& group : MenuGroups()) {
        list += group.Name + QStringLiteral("\r\n");
    }
    return list;
}

bool ProgManService::Refuse(const QString& reason) {
    problem_ = reason;
    return false;
}

bool ProgManService::Execute(const QString& command) {
    problem_.clear();
    const QString text = TrimBlanksAndTabs(command);
    const qsizetype open = text.indexOf(QLatin1Char('('));
    if (!text.startsWith(QLatin1Char('[')) || !text.endsWith(QStringLiteral(")]")) || open < 0) {
        return false;
    }
    const QString name = text.mid(1, open - 1).trimmed();
    const QString arguments = text.mid(open + 1, text.size() - open - 3);
    if (name.compare(QStringLiteral("CreateGroup"), Qt::CaseInsensitive) == 0) {
        return CreateGroup(TrimBlanksAndTabs(CreateGroupName(arguments)));
    }
    if (name.compare(QStringLiteral("ShowGroup"), Qt::CaseInsensitive) == 0) {
        const qsizetype comma = arguments.lastIndexOf(QLatin1Char(','));
        bool number = false;
        const int show = comma < 0 ? 0 : TrimBlanksAndTabs(arguments.mid(comma + 1)).toInt(&number);
        return number && ShowGroup(TrimBlanksAndTabs(arguments.left(comma)), show);
    }
    if (name.compare(QStringLiteral("AddItem"), Qt::CaseInsensitive) == 0) {
        // The empty icon path and icon index that follow the title.
        QString rest = arguments;
        if (rest.endsWith(QStringLiteral(",,"))) {
            rest.chop(2);
        }
        const auto [commandLine, title] = SplitCommandAndTitle(rest);
        return AddItem(TrimBlanksAndTabs(commandLine), TrimBlanksAndTabs(title));
    }
    return false;
}

bool ProgManService::CreateGroup(const QString& name) {
    if (name.isEmpty()) {
        return Refuse(QStringLiteral("Die Programm-Gruppe braucht einen Namen."));
    }
    if (HasControlCharacter(name)) {
        return Refuse(QStringLiteral("Der Name der Programm-Gruppe enthält ein Steuerzeichen."));
    }
    const QString stem = WriteMenuGroup(name, &problem_);
    if (stem.isEmpty()) {
        return false;
    }
    activeGroup_ = stem;
    return true;
}

bool ProgManService::ShowGroup(const QString& name, int showCommand) {
    const QString stem = name.isEmpty() ? QString() : MenuGroupStem(name);
    if (showCommand == 1) {
        activeGroup_ = stem;
    }
    // Nothing to show on a freedesktop menu; the group only has to exist.
    if (stem.isEmpty()) {
        return Refuse(QStringLiteral("Die Programm-Gruppe %1 gibt es nicht.").arg(name));
    }
    return true;
}

bool ProgManService::AddItem(const QString& commandLine, const QString& title) {
    if (activeGroup_.isEmpty()) {
        return Refuse(QStringLiteral("Es ist keine Programm-Gruppe gewählt."));
    }
    // No argument of a program can hold a NUL character.
    if (commandLine.isEmpty() || commandLine.contains(QChar(u'\0')) ||
        title.contains(QChar(u'\0'))) {
        return Refuse(
            QStringLiteral("Der Befehl des Icons ist leer oder enthält ein Nullzeichen."));
    }
    const std::optional<QString> groupName = MenuGroupName(activeGroup_);
    if (!groupName) {
        activeGroup_.clear();
        return Refuse(QStringLiteral("Die Programm-Gruppe gibt es nicht mehr."));
    }
    const QStringList arguments = SplitItemCommandLine(commandLine);
    const QString itemTitle = title.isEmpty() ? QFileInfo(arguments[0]).fileName() : title;
    return WriteLauncher(activeGroup_, *groupName, itemTitle, WithProgramDirectory(arguments),
                         &problem_);
}

}  // namespace rufblitz
