#include "platform/progman.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <algorithm>

#include "platform/text.h"

namespace rufblitz {

namespace {

const QString FilePrefix = QStringLiteral("rufblitz-");
const QString GroupKey = QStringLiteral("X-Rufblitz-Group");
// Room for the encoded group and title in a file name: both together with prefix, counter and
// suffix stay well below the 255 bytes a file name may have.
constexpr qsizetype MaxEncodedLength = 96;
constexpr int MaxCounter = 9999;

QString XdgFolder(const char* variable, const QString& fallback) {
    const QString value = qEnvironmentVariable(variable);
    // The base directory rules: a relative path is invalid and counts as not set.
    if (value.isEmpty() || QDir::isRelativePath(value)) {
        return QDir::homePath() + fallback;
    }
    return value;
}

bool HasControlCharacter(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

// Only [A-Za-z0-9-] pass; every other character, "_" included, becomes "_" and two hex digits
// per UTF-8 byte. The result can hold neither "/" nor "..", and different names give different
// results (until the length limit cuts them; the callers make those unique).
QString EncodeForFileName(const QString& name) {
    QString encoded;
    for (const char byte : name.toUtf8()) {
        const auto c = static_cast<unsigned char>(byte);
        const bool plain =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        const QString piece =
            plain ? QString(QChar(c))
                  : QStringLiteral("_%1").arg(uint(c), 2, 16, QLatin1Char('0')).toUpper();
        if (encoded.size() + piece.size() > MaxEncodedLength) {
            break;
        }
        encoded += piece;
    }
    return encoded;
}

// The inverse of DesktopEntryString.
QString UnescapeString(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != QLatin1Char('\\') || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i].unicode()) {
            case 's':
                out += QLatin1Char(' ');
                break;
            case 'n':
                out += QLatin1Char('\n');
                break;
            case 't':
                out += QLatin1Char('\t');
                break;
            case 'r':
                out += QLatin1Char('\r');
                break;
            default:
                out += value[i];
                break;
        }
    }
    return out;
}

// The keys of the [Desktop Entry] group of one of our files; empty when it cannot be read.
QHash<QString, QString> ReadDesktopEntry(const QString& path) {
    QHash<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return keys;
    }
    bool inGroup = false;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line.trimmed() == QStringLiteral("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inGroup || equals <= 0 || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        QString value = line.mid(equals + 1);
        while (!value.isEmpty() && value[0] == QLatin1Char(' ')) {
            value.remove(0, 1);
        }
        keys.insert(line.left(equals).trimmed(), UnescapeString(value));
    }
    return keys;
}

bool WriteFile(const QString& path, const QString& text) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(text.toUtf8());
    return file.commit();
}

// A file name `stem` + suffix in `folder` that is free or already belongs to `owns`: the stem
// itself, then stem-2, stem-3 and so on. Empty when none is left.
template <typename Owns>
QString UniqueStem(const QString& folder, const QString& stem, const QString& suffix, Owns owns) {
    for (int n = 1; n <= MaxCounter; ++n) {
        const QString candidate = n == 1 ? stem : stem + QStringLiteral("-%1").arg(n);
        const QString path = folder + QLatin1Char('/') + candidate + suffix;
        if (!QFileInfo::exists(path) || owns(ReadDesktopEntry(path))) {
            return candidate;
        }
    }
    return {};
}

struct Group {
    QString stem;
    QString name;
};

// The groups this service made, by their .directory files.
QList<Group> Groups() {
    QList<Group> groups;
    const QDir folder(DirectoryEntryDirectory());
    const QStringList files =
        folder.entryList({FilePrefix + QStringLiteral("*.directory")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const auto keys = ReadDesktopEntry(folder.filePath(file));
        if (keys.contains(GroupKey)) {
            groups.append({QFileInfo(file).completeBaseName(), keys.value(GroupKey)});
        }
    }
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    });
    return groups;
}

QString GroupStem(const QString& name) {
    for (const Group& group : Groups()) {
        if (group.name == name) {
            return group.stem;
        }
    }
    return {};
}

QString DirectoryPath(const QString& stem) {
    return DirectoryEntryDirectory() + QLatin1Char('/') + stem + QStringLiteral(".directory");
}

QString MenuText(const QString& stem) {
    // The stem holds only [A-Za-z0-9_-]: nothing in it needs escaping in XML.
    return QStringLiteral(
               "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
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

QString XdgDataHome() {
    return XdgFolder("XDG_DATA_HOME", QStringLiteral("/.local/share"));
}
QString XdgConfigHome() {
    return XdgFolder("XDG_CONFIG_HOME", QStringLiteral("/.config"));
}
QString LauncherDirectory() {
    return XdgDataHome() + QStringLiteral("/applications");
}
QString DirectoryEntryDirectory() {
    return XdgDataHome() + QStringLiteral("/desktop-directories");
}
QString MenuDirectory() {
    return XdgConfigHome() + QStringLiteral("/menus/applications-merged");
}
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

QString DesktopEntryString(const QString& value) {
    // Readers drop blanks around a value; \s keeps those at either end.
    qsizetype leading = 0;
    while (leading < value.size() && value[leading] == QLatin1Char(' ')) {
        ++leading;
    }
    qsizetype trailingFrom = value.size();
    while (trailingFrom > leading && value[trailingFrom - 1] == QLatin1Char(' ')) {
        --trailingFrom;
    }
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('\\')) {
            out += QStringLiteral("\\\\");
        } else if (c == QLatin1Char('\n')) {
            out += QStringLiteral("\\n");
        } else if (c == QLatin1Char('\r')) {
            out += QStringLiteral("\\r");
        } else if (c == QLatin1Char('\t')) {
            out += QStringLiteral("\\t");
        } else if (c == QLatin1Char(' ') && (i < leading || i >= trailingFrom)) {
            out += QStringLiteral("\\s");
        } else {
            out += c;
        }
    }
    return out;
}

QString DesktopEntryExec(const QStringList& arguments) {
    QStringList quoted;
    for (const QString& argument : arguments) {
        QString q = QStringLiteral("\"");
        for (const QChar c : argument) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                c == QLatin1Char('\\')) {
                q += QLatin1Char('\\');
            }
            q += c;
        }
        q += QLatin1Char('"');
        q.replace(QLatin1Char('%'), QStringLiteral("%%"));
        quoted.append(q);
    }
    return DesktopEntryString(quoted.join(QLatin1Char(' ')));
}

QString ProgManService::Request(const QString& item) {
    if (item.compare(QStringLiteral("PROGMAN"), Qt::CaseInsensitive) != 0) {
        return {};
    }
    QString list;
    for (const Group& group : Groups()) {
        list += group.name + QStringLiteral("\r\n");
    }
    return list;
}

bool ProgManService::Execute(const QString& command) {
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
    if (name.isEmpty() || HasControlCharacter(name)) {
        return false;
    }
    QString stem = GroupStem(name);
    if (stem.isEmpty()) {
        stem = UniqueStem(DirectoryEntryDirectory(), FilePrefix + EncodeForFileName(name),
                          QStringLiteral(".directory"), [&](const QHash<QString, QString>& keys) {
                              return keys.value(GroupKey) == name;
                          });
        if (stem.isEmpty()) {
            return false;
        }
    }
    const QString entry = QStringLiteral(
                              "[Desktop Entry]\n"
                              "Type=Directory\n"
                              "Name=%1\n"
                              "Icon=rufblitz\n"
                              "%2=%1\n")
                              .arg(DesktopEntryString(name), GroupKey);
    // Written again for an existing group, which mends a menu file that has gone missing.
    if (!WriteFile(DirectoryPath(stem), entry) ||
        !WriteFile(MenuDirectory() + QLatin1Char('/') + stem + QStringLiteral(".menu"),
                   MenuText(stem))) {
        return false;
    }
    activeGroup_ = stem;
    return true;
}

bool ProgManService::ShowGroup(const QString& name, int showCommand) {
    const QString stem = name.isEmpty() ? QString() : GroupStem(name);
    if (showCommand == 1) {
        activeGroup_ = stem;
    }
    // Nothing to show on a freedesktop menu; the group only has to exist.
    return !stem.isEmpty();
}

bool ProgManService::AddItem(const QString& commandLine, const QString& title) {
    // No argument of a program can hold a NUL character.
    if (activeGroup_.isEmpty() || commandLine.isEmpty() || commandLine.contains(QChar(u'\0')) ||
        title.contains(QChar(u'\0'))) {
        return false;
    }
    const auto group = ReadDesktopEntry(DirectoryPath(activeGroup_));
    if (!group.contains(GroupKey)) {
        activeGroup_.clear();
        return false;
    }
    const QString groupName = group.value(GroupKey);
    const QStringList arguments = SplitItemCommandLine(commandLine);
    const QString itemTitle = title.isEmpty() ? QFileInfo(arguments[0]).fileName() : title;
    const QStringList exec = WithProgramDirectory(arguments);

    const QString stem = UniqueStem(
        LauncherDirectory(), activeGroup_ + QLatin1Char('-') + EncodeForFileName(itemTitle),
        QStringLiteral(".desktop"), [&](const QHash<QString, QString>& keys) {
            return keys.value(GroupKey) == groupName &&
                   keys.value(QStringLiteral("Name")) == itemTitle;
        });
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
                                 .arg(DesktopEntryString(itemTitle), DesktopEntryExec(exec),
                                      activeGroup_, GroupKey, DesktopEntryString(groupName));
    return WriteFile(LauncherDirectory() + QLatin1Char('/') + stem + QStringLiteral(".desktop"),
                     launcher);
}

}  // namespace rufblitz
