/*
 * Checks a service that takes bracketed Program Manager commands and turns them into menu,
 * directory-entry and launcher files for the desktop. Groups are created or shown first, and items
 * then go to the group that is active at that moment, so the order of commands matters. The tests
 * send commands straight to a service object or through a DDE conversation with a time limit, and
 * then look at the files written. The XDG variables point into a temporary directory made anew for
 * each run, as the target folders are derived from them. Further tables check how command lines
 * are split and how text is escaped in launchers.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QXmlStreamReader>

#include "platform/dde.h"
#include "platform/progman.h"

using namespace rufblitz;

namespace {

// Takes 60 ms per call, between the limits of 10 and 5000 ms used in the tests. The answer is not
// empty, so it can be told from the empty text of a request that ran out of time.
class SlowService final : public DdeService {
  public:
    QString Request(const QString&) override {
        QThread::msleep(60);
        return QStringLiteral("late");
    }
    bool Execute(const QString&) override {
        QThread::msleep(60);
        return true;
    }
};

// A file that cannot be opened gives the same empty array as an empty one; callers see the
// difference only through the values they miss.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value of `key` in a file of ours, as written.
QString RawValue(const QString& path, const QString& key) {
    for (const QByteArray& line : ReadAll(path).split('\n')) {
        // The equals sign is part of the match, so a longer key with the same beginning is passed
        // over. Escapes in the value are left as they are. Keys should be ASCII, as the cut below
        // counts characters while the line holds bytes.
        if (line.startsWith(key.toUtf8() + '=')) {
            return QString::fromUtf8(line.mid(key.size() + 1));
        }
    }
    return {};
}

// Sorted by name, so that tests can compare whole lists. A folder that does not exist gives an
// empty list.
QStringList Files(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

}  // namespace

// The tests share the service object, the temporary directory and the process environment. The
// first two are renewed around each run; a test that changes further variables has to put them
// back.
class ProgManTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void conversationFindsServicesByName();
    void timeLimits();
    void groupListNamesOurGroups();
    void refusedCommandsLeaveNothing_data();
    void refusedCommandsLeaveNothing();
    void itemGoesToActiveGroup();
    void namesWithCommas_data();
    void namesWithCommas();
    void sameTitleReplacesOthersCollideUniquely();
    void menuFileIsValidAndMended();
    void unwritableFolderFailsQuietly();
    void defaultFolders();
    void splitCommandLine_data();
    void splitCommandLine();
    void launcherCarriesTheProgramDirectory_data();
    void launcherCarriesTheProgramDirectory();
    void escaping_data();
    void escaping();

  private:
    bool Run(const QString& command) { return progman_.Execute(command); }
    // A group that was created becomes the active one, which is why many tests add items without
    // showing the group first.
    bool Create(const QString& group) {
        return Run("[CreateGroup(" + group + "," + WindowsDirectory() + ")]");
    }
    // The name goes in twice, as the argument after the slash and in the title behind two blanks.
    // The two empty fields at the end belong to the command's form.
    bool Add(const QString& name, const QString& exe = QStringLiteral("/opt/rufblitz/rufblitz")) {
        return Run("[AddItem(" + exe + " /" + name + ",Rufblitz-  " + name + ",,)]");
    }

    std::unique_ptr<QTemporaryDir> xdg_;
    ProgManService progman_;
};

// Runs before each test function and each row of a table. It must set the variables before any
// command, since the folders come from them.
void ProgManTest::init() {
    xdg_ = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", (xdg_->path() + "/data").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (xdg_->path() + "/config").toLocal8Bit());
    // A fresh service has no active group, so an item cannot land in a group that an earlier test
    // left active.
    progman_ = ProgManService();
    // A value from the environment of the test run would otherwise show up in the Exec lines and
    // break their comparison.
    qunsetenv("RUFBLITZ_HOME");
}

void ProgManTest::cleanup() {
    xdg_.reset();
}

void ProgManTest::conversationFindsServicesByName() {
    DdeConversation none;
    QVERIFY(!none.Connect("NoSuchServer", "Progman"));
    // Without a connection, both calls must fail by themselves: the command gives false, the
    // request an empty text.
    QVERIFY(!none.Execute("[ShowGroup(x,  1)]", 5000));
    QCOMPARE(none.Request("PROGMAN", 5000), QString());

    // Names are matched without case, and both spellings lead to the same object, not to two equal
    // ones.
    const std::shared_ptr<DdeService> builtIn = FindDdeService("ProgMan", "Progman");
    QVERIFY(dynamic_cast<ProgManService*>(builtIn.get()) != nullptr);
    QCOMPARE(FindDdeService("PROGMAN", "progman"), builtIn);
    {
        // Registering a null service hides the built-in one while the object lives, so a
        // connection fails as if no such server ran.
        ScopedDdeService gone("progman", "PROGMAN", nullptr);
        DdeConversation c;
        QVERIFY(!c.Connect("ProgMan", "Progman"));
        {
            auto slow = std::make_shared<SlowService>();
            // Registrations nest: when this one ends, the null service outside it is back, and
            // only after that one ends too is the built-in service found.
            ScopedDdeService other("ProgMan", "Progman", slow);
            QCOMPARE(FindDdeService("ProgMan", "Progman"), slow);
        }
        QCOMPARE(FindDdeService("ProgMan", "Progman"), nullptr);
    }
    QCOMPARE(FindDdeService("ProgMan", "Progman"), builtIn);

    DdeConversation c;
    QVERIFY(c.Connect("progman", "PROGMAN"));
    QVERIFY(c.IsConnected());
    QVERIFY(c.Execute("[CreateGroup(Rufblitz," + WindowsDirectory() + ")]", 10000));
    // Each group in the answer is followed by CR LF, the last one as well.
    QCOMPARE(c.Request("PROGMAN", 5000), QStringLiteral("Rufblitz\r\n"));
    // After closing, the object behaves like one that was not connected: the request gives an
    // empty text rather than the group.
    c.Close();
    QVERIFY(!c.IsConnected());
    QCOMPARE(c.Request("PROGMAN", 5000), QString());
}

void ProgManTest::timeLimits() {
    ScopedDdeService slow("ProgMan", "Progman", std::make_shared<SlowService>());
    DdeConversation c;
    QVERIFY(c.Connect("ProgMan", "Progman"));
    // A call of 60 ms overruns the 10 ms limit, which shows as an empty text here and as false for
    // the command.
    QCOMPARE(c.Request("PROGMAN", 10), QString());
    QVERIFY(!c.Execute("[x]", 10));
    // The conversation is still usable after two overruns. The 5000 ms leave room even if the
    // earlier calls are still running.
    QCOMPARE(c.Request("PROGMAN", 5000), QStringLiteral("late"));
    QVERIFY(c.Execute("[x]", 5000));
}

void ProgManTest::groupListNamesOurGroups() {
    QCOMPARE(progman_.Request("PROGMAN"), QString());
    QVERIFY(Create("Zubehör"));
    QVERIFY(Create("Spiele"));
    QVERIFY(Create("alpha"));
    QVERIFY(Create("Spiele"));  // again: still one group
    // Someone else's directory entries are not ours to list.
    QFile foreign(DirectoryEntryDirectory() + "/Other.directory");
    QVERIFY(foreign.open(QIODevice::WriteOnly));
    // The entry even carries our group key, so that key alone must not be enough to make it one of
    // ours.
    foreign.write("[Desktop Entry]\nType=Directory\nName=Other\nX-Rufblitz-Group=Other\n");
    foreign.close();

    // The groups were created in the opposite order and come back sorted without case: by
    // character codes, Spiele would stand before alpha.
    const QString list = QStringLiteral("alpha\r\nSpiele\r\nZubehör\r\n");
    QCOMPARE(progman_.Request("PROGMAN"), list);
    QCOMPARE(progman_.Request("progman"), list);
    // Only the item PROGMAN, in any case, gives the list. A group's own name is not answered.
    QCOMPARE(progman_.Request("Zubehör"), QString());
    // Read back from the files, not remembered.
    QCOMPARE(ProgManService().Request("PROGMAN"), list);
}

// Each command is broken in one way and must be refused without creating a file or making a group
// active.
void ProgManTest::refusedCommandsLeaveNothing_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("empty") << "";
    QTest::newRow("no brackets") << "CreateGroup(Rufblitz,/x)";
    QTest::newRow("unknown command") << "[DeleteGroup(Rufblitz)]";
    QTest::newRow("empty group name") << "[CreateGroup(,/x)]";
    QTest::newRow("blank group name") << "[CreateGroup(   ,/x)]";
    QTest::newRow("line break in group name") << "[CreateGroup(a\r\nb,/x)]";
    // The escape ends before the z because z is no hexadecimal digit, so the name holds exactly
    // one control character.
    QTest::newRow("control character in group name") << "[CreateGroup(a\x01z,/x)]";
    QTest::newRow("show unknown group") << "[ShowGroup(Rufblitz,  1)]";
    QTest::newRow("show without command") << "[ShowGroup(Rufblitz)]";
    QTest::newRow("item without active group") << "[AddItem(/x/rufblitz /Meier,Meier,,)]";
}

void ProgManTest::refusedCommandsLeaveNothing() {
    QFETCH(QString, command);
    QVERIFY(!Run(command));
    // Adding an item fails only as long as no group is active, so this shows that the refused
    // command did not activate one.
    QVERIFY(!Add("Meier"));
    // Searches the whole temporary directory for files. Folders that may have been created on the
    // way are not counted.
    QDirIterator files(xdg_->path(), QDir::Files, QDirIterator::Subdirectories);
    QVERIFY(!files.hasNext());
}

void ProgManTest::itemGoesToActiveGroup() {
    QVERIFY(Create("A"));
    QVERIFY(Create("B"));
    // B was created last and is active, so the item goes there without a ShowGroup.
    QVERIFY(Add("inB"));
    QVERIFY(Run("[ShowGroup(A,  1)]"));
    QVERIFY(Run("[ShowGroup(B,  2)]"));  // shows B, A stays active
    QVERIFY(Add("inA"));
    // An unknown group leaves none active: the item must not land in A.
    QVERIFY(!Run("[ShowGroup(Nope,  1)]"));
    // The failed ShowGroup must clear the active group rather than keep A, or the item would
    // silently go to the wrong place.
    QVERIFY(!Add("nowhere"));
    // The active group's entry vanished meanwhile: nothing is added either.
    QVERIFY(Run("[ShowGroup(B,  1)]"));
    // The service has to look for the group's entry on disk when an item is added. A remembered
    // name alone would accept the item.
    QVERIFY(QFile::remove(DirectoryEntryDirectory() + "/rufblitz-B.directory"));
    QVERIFY(!Add("gone"));

    // Exactly two launchers, so neither of the refused items left one. File names consist of group
    // and title, with each blank as _20, its hexadecimal code.
    QCOMPARE(Files(LauncherDirectory()), QStringList({"rufblitz-A-Rufblitz-_20_20inA.desktop",
                                                      "rufblitz-B-Rufblitz-_20_20inB.desktop"}));
    const QString inA = LauncherDirectory() + "/rufblitz-A-Rufblitz-_20_20inA.desktop";
    QCOMPARE(RawValue(inA, "X-Rufblitz-Group"), QStringLiteral("A"));
    QCOMPARE(RawValue(inA, "Categories"), QStringLiteral("X-rufblitz-A;"));
}

// Commas also separate the fields of a command, so names holding them make the split ambiguous.
void ProgManTest::namesWithCommas_data() {
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("name");
    QTest::newRow("comma in name") << "Rufblitz"
                                   << "Meier, Hans";
    QTest::newRow("commas at the end") << "Rufblitz"
                                       << "Meier,,";
    QTest::newRow("name repeats") << "Rufblitz"
                                  << "a,a";
    QTest::newRow("comma in group") << "Büro, privat"
                                    << "Meier";
    QTest::newRow("both") << "x,y"
                          << ",Meier, ,";
}

// For the name Meier,, the command ends in /Meier,,,Rufblitz-  Meier,,,,) and a plain split at
// commas would tear it apart. Name, Exec and group are checked separately, so a comma shifted from
// one field to another is noticed.
void ProgManTest::namesWithCommas() {
    QFETCH(QString, group);
    QFETCH(QString, name);
    QVERIFY(Create(group));
    QVERIFY(Run("[ShowGroup(" + group + ",  1)]"));
    QVERIFY(Add(name));
    QCOMPARE(progman_.Request("PROGMAN"), group + "\r\n");
    const QStringList files = Files(LauncherDirectory());
    QCOMPARE(files.size(), 1);
    const QString path = LauncherDirectory() + "/" + files[0];
    QCOMPARE(RawValue(path, "Name"), "Rufblitz-  " + name);
    // Program and argument are quoted separately, and the comma stays inside the quotes of the
    // argument.
    QCOMPARE(RawValue(path, "Exec"), "\"/opt/rufblitz/rufblitz\" \"/" + name + "\"");
    QCOMPARE(RawValue(path, "X-Rufblitz-Group"), group);
}

void ProgManTest::sameTitleReplacesOthersCollideUniquely() {
    QVERIFY(Create("Rufblitz"));
    QVERIFY(Add("Meier", "/old/rufblitz"));
    // Same group and same title mean the same launcher: the file is written again with the new
    // program, and no second one appears.
    QVERIFY(Add("Meier", "/new/rufblitz"));
    QCOMPARE(Files(LauncherDirectory()).size(), 1);
    QCOMPARE(RawValue(LauncherDirectory() + "/" + Files(LauncherDirectory())[0], "Exec"),
             QStringLiteral("\"/new/rufblitz\" \"/Meier\""));

    // Names longer than a file name may carry: cut the same, kept apart by a counter.
    const QString longName = QString(120, QLatin1Char('x'));
    // The two names differ only in their 121st character, which falls off when the file name is
    // cut. The third call must find the file of the first again instead of creating one more.
    QVERIFY(Add(longName + "1"));
    QVERIFY(Add(longName + "2"));
    QVERIFY(Add(longName + "1"));
    // The same collision for group names: both are cut alike and must still get items of their
    // own.
    const QString longGroup = QString(120, QLatin1Char('g'));
    QVERIFY(Create(longGroup + "1"));
    QVERIFY(Add("Meier"));
    QVERIFY(Create(longGroup + "2"));
    QVERIFY(Add("Meier"));
    QCOMPARE(progman_.Request("PROGMAN"), longGroup + "1\r\n" + longGroup + "2\r\nRufblitz\r\n");

    QStringList seen;
    for (const QString& file : Files(LauncherDirectory())) {
        // Counts UTF-8 bytes, since file systems commonly limit a name to 255 bytes and not
        // characters.
        QVERIFY2(file.toUtf8().size() < 255, qPrintable(file));
        const QString path = LauncherDirectory() + "/" + file;
        seen.append(RawValue(path, "X-Rufblitz-Group") + ": " + RawValue(path, "Name"));
    }
    QStringList expected = {longGroup + "1: Rufblitz-  Meier", longGroup + "2: Rufblitz-  Meier",
                            "Rufblitz: Rufblitz-  Meier", "Rufblitz: Rufblitz-  " + longName + "1",
                            "Rufblitz: Rufblitz-  " + longName + "2"};
    // The files are listed by their shortened names, whose order says little about the full ones,
    // so both lists are sorted before comparing.
    seen.sort();
    expected.sort();
    QCOMPARE(seen, expected);
}

void ProgManTest::menuFileIsValidAndMended() {
    // A name full of markup: put into the menu file as it is, it would add elements or make the
    // XML invalid.
    const QString group = QStringLiteral("<a href=\"x\">&amp;</a>");
    QVERIFY(Create(group));
    QVERIFY(Add("Meier"));
    const QStringList menus = Files(MenuDirectory());
    QCOMPARE(menus.size(), 1);
    // The part before the extension links the files together: the directory entry has the same
    // one, and the category is built from it.
    const QString stem = menus[0].chopped(QStringLiteral(".menu").size());
    QCOMPARE(Files(DirectoryEntryDirectory()), QStringList{stem + ".directory"});

    QXmlStreamReader xml(ReadAll(MenuDirectory() + "/" + menus[0]));
    QStringList path;
    QStringList found;
    // The stack holds the names of the open elements, so each text is recorded with its path, for
    // example Menu/Name=Applications. Whitespace between elements is skipped.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            path.append(xml.name().toString());
        } else if (xml.isEndElement()) {
            path.removeLast();
        } else if (xml.isCharacters() && !xml.isWhitespace()) {
            found.append(path.join('/') + "=" + xml.text().toString());
        }
    }
    // A syntax error also ends the loop, so it has to be asked for here; the texts collected up to
    // then might look right.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(found, QStringList({"Menu/Name=Applications", "Menu/Menu/Name=" + stem,
                                 "Menu/Menu/Directory=" + stem + ".directory",
                                 "Menu/Menu/Include/Category=X-" + stem}));
    const QString launcher = LauncherDirectory() + "/" + Files(LauncherDirectory())[0];
    // The menu picks up launchers by category, so this value must equal the one in its Include
    // element or the item would not show.
    QCOMPARE(RawValue(launcher, "Categories"), "X-" + stem + ";");

    // A group whose menu file went missing gets it back when it is created again.
    QVERIFY(QFile::remove(MenuDirectory() + "/" + menus[0]));
    // Creating a group that already exists is no mere repetition: it restores the missing menu
    // file under the same name and does not list the group twice.
    QVERIFY(Create(group));
    QCOMPARE(Files(MenuDirectory()), menus);
    QCOMPARE(progman_.Request("PROGMAN"), group + "\r\n");
}

void ProgManTest::unwritableFolderFailsQuietly() {
    // A plain file stands where the data folder should be. This blocks the creation of folders
    // even for root, whom permission bits would not stop.
    QFile blocker(xdg_->path() + "/data");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(!Create("Rufblitz"));
    QVERIFY(!Add("Meier"));
    QCOMPARE(progman_.Request("PROGMAN"), QString());
}

void ProgManTest::defaultFolders() {
    // Kept and put back at the end, because init sets the XDG variables again but not HOME.
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", xdg_->path().toLocal8Bit());
    qunsetenv("XDG_DATA_HOME");
    // The XDG rules demand absolute paths, so a relative one is ignored and the default below HOME
    // is used, as if the variable were not set.
    qputenv("XDG_CONFIG_HOME", "relative/is/invalid");
    QCOMPARE(LauncherDirectory(), xdg_->path() + "/.local/share/applications");
    QCOMPARE(MenuDirectory(), xdg_->path() + "/.config/menus/applications-merged");
    QCOMPARE(WindowsDirectory(), xdg_->path() + "/.local/share");
    qputenv("HOME", home);
}

void ProgManTest::splitCommandLine_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("plain") << "/opt/rufblitz/rufblitz /Meier"
                           << QStringList{"/opt/rufblitz/rufblitz", "/Meier"};
    QTest::newRow("blanks in name") << "/opt/rufblitz/rufblitz /Hans Meier"
                                    << QStringList{"/opt/rufblitz/rufblitz", "/Hans Meier"};
    // With no such program on disk, the first blank followed by a slash ends the program. The
    // blank in the directory has no slash after it, and the later one stays in the argument.
    QTest::newRow("blank in directory") << "/home/anna/mein Ordner/rufblitz /a /b"
                                        << QStringList{"/home/anna/mein Ordner/rufblitz", "/a /b"};
    QTest::newRow("root directory") << "//rufblitz /Meier" << QStringList{"//rufblitz", "/Meier"};
    QTest::newRow("program only") << "/opt/rufblitz/rufblitz"
                                  << QStringList{"/opt/rufblitz/rufblitz"};
    // With real programs under @ (a folder of the test): the program ends where one lies.
    QTest::newRow("folder ending in a blank")
        << "@/pd /bin/rufblitz /Meier" << QStringList{"@/pd /bin/rufblitz", "/Meier"};
    // The first possible end is already a program that exists, so the rest is one argument
    // although it holds another blank with a slash.
    QTest::newRow("name with a slash after a blank")
        << "@/bin/rufblitz /Meier /Büro" << QStringList{"@/bin/rufblitz", "/Meier /Büro"};
}

void ProgManTest::splitCommandLine() {
    QFETCH(QString, commandLine);
    QFETCH(QStringList, arguments);
    QTemporaryDir programs;
    // Both programs exist in each row, so the longer path with the blank is chosen because it fits
    // the command line, not because it is the only file.
    for (const QString program : {"/pd /bin/rufblitz", "/bin/rufblitz"}) {
        QVERIFY(QDir().mkpath(QFileInfo(programs.path() + program).absolutePath()));
        QFile file(programs.path() + program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Makes the file executable, so that it can pass for a program and not just for some file
        // at that path.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    commandLine.replace("@", programs.path());
    arguments.replaceInStrings("@", programs.path());
    QCOMPARE(SplitItemCommandLine(commandLine), arguments);
}

void ProgManTest::launcherCarriesTheProgramDirectory_data() {
    QTest::addColumn<QString>("home");  // RUFBLITZ_HOME; "-" for not set
    QTest::addColumn<QStringList>("exec");
    const QStringList program{"/opt/rufblitz/rufblitz", "/Meier"};
    QTest::newRow("not set") << "-" << program;
    QTest::newRow("empty") << "" << program;
    QTest::newRow("set") << "/srv/pager daten"
                         << QStringList{"env", "RUFBLITZ_HOME=/srv/pager daten"} + program;
    // Made absolute against the current directory when the item is added, since the desktop may
    // start the launcher from a different one.
    QTest::newRow("relative") << "daten"
                              << QStringList{"env",
                                             "RUFBLITZ_HOME=" + QDir::current().filePath("daten")} +
                                     program;
}

void ProgManTest::launcherCarriesTheProgramDirectory() {
    QFETCH(QString, home);
    QFETCH(QStringList, exec);
    if (home != "-") {
        qputenv("RUFBLITZ_HOME", home.toLocal8Bit());
    }
    QVERIFY(Create("Rufblitz") && Run("[ShowGroup(Rufblitz,  1)]") && Add("Meier"));
    // Removed before the launcher is read: the value has to be in the file already.
    qunsetenv("RUFBLITZ_HOME");
    const QStringList files = QDir(LauncherDirectory()).entryList({"*.desktop"});
    QCOMPARE(files.size(), 1);
    QFile launcher(LauncherDirectory() + "/" + files.first());
    QVERIFY(launcher.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(launcher.readAll());
    QCOMPARE(text.count("\nExec="), 1);
    // Takes what follows the marker up to the end of that line. The line break in the marker keeps
    // keys that merely end in Exec from matching.
    const QString value = text.section("\nExec=", 1).section('\n', 0, 0);
    QCOMPARE(value, DesktopEntryExec(exec));
}

void ProgManTest::escaping_data() {
    // What the file must hold, as the Desktop Entry rules give it.
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "/Meier"
                           << R"("/x" "/Meier")"
                           << "/Meier";
    // Two rules apply one after the other in Exec: quoting turns the quote into backslash and
    // quote, then the string rule doubles that backslash. The name only passes through the string
    // rule and has nothing to escape.
    QTest::newRow("quote") << "/a\"b"
                           << R"("/x" "/a\\"b")"
                           << "/a\"b";
    QTest::newRow("dollar") << "/$HOME"
                            << R"("/x" "/\\$HOME")"
                            << "/$HOME";
    QTest::newRow("backquote") << "/`id`"
                               << R"("/x" "/\\`id\\`")"
                               << "/`id`";
    // One backslash becomes two by quoting and four by the string rule; the name takes just the
    // second step and ends with two.
    QTest::newRow("backslash") << "/a\\b"
                               << R"("/x" "/a\\\\b")"
                               << "/a\\\\b";
    // A percent sign starts a field code in Exec and is therefore doubled. In the name it has no
    // meaning and stays single.
    QTest::newRow("percent") << "/100%"
                             << R"("/x" "/100%%")"
                             << "/100%";
    QTest::newRow("line breaks and tab") << "/a\nb\r\tc"
                                         << R"("/x" "/a\nb\r\tc")"
                                         << R"(/a\nb\r\tc)";
    // In the name, blanks at either end become \s, as they could be lost when the value is read;
    // the two in the middle stay. In Exec the quotes already protect them.
    QTest::newRow("blanks at the ends") << "  a  b "
                                        << R"("/x" "  a  b ")"
                                        << R"(\s\sa  b\s)";
}

void ProgManTest::escaping() {
    QFETCH(QString, argument);
    QFETCH(QString, exec);
    QFETCH(QString, name);
    QCOMPARE(DesktopEntryExec({"/x", argument}), exec);
    QCOMPARE(DesktopEntryString(argument), name);
}

QTEST_GUILESS_MAIN(ProgManTest)
#include "tst_progman.moc"
