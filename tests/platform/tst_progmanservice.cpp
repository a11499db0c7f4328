#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include "platform/desktopentry.h"
#include "platform/menufiles.h"
#include "platform/progmanservice.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

// A file that cannot be opened gives an empty array, just as an empty file does, so a missing file
// shows up as a failed comparison in the test.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value of `key` in a file of ours, as written.
QString RawValue(const QString& path, const QString& key) {
    // The equals sign is part of what is looked for, so a longer key that begins with the same
    // letters does not match. The first hit wins, and escapes or quotes in the value stay as they
    // are.
    for (const QByteArray& line : ReadAll(path).split('\n')) {
        if (line.startsWith(key.toUtf8() + '=')) {
            // mid counts bytes while key.size() counts UTF-16 units, so the key has to be ASCII.
            // For `Name` the value starts at 4 + 1 = 5.
            return QString::fromUtf8(line.mid(key.size() + 1));
        }
    }
    return {};
}

// Bare names without the folder, which callers put in front again. The list is sorted so that it
// can be compared whole, and a folder that does not exist gives an empty one.
QStringList Files(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

}  // namespace

// Qt Test runs the private slots in order of declaration, with init before and cleanup after each
// test and each row of its table. A slot ending in _data fills the table for the slot it is named
// after.
class ProgManServiceTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void groupListNamesOurGroups();
    void refusedCommandsLeaveNothing_data();
    void refusedCommandsLeaveNothing();
    void itemGoesToActiveGroup();
    void namesWithCommas_data();
    void namesWithCommas();
    void sameTitleReplacesOthersCollideUniquely();
    void replacedLauncherKeepsItsMode();
    void menuFileIsValidAndMended();
    void unwritableFolderFailsQuietly();
    void defaultFolders();
    void noHomeNoFiles();
    void splitCommandLine_data();
    void splitCommandLine();
    void launcherCarriesTheProgramDirectory_data();
    void launcherCarriesTheProgramDirectory();

  private:
    bool Run(const QString& command) { return progman_.Execute(command); }
    // A created group becomes the active one, so Add can follow without a ShowGroup. The name goes
    // in unquoted, and commas in it stand among the separators of the command.
    bool Create(const QString& group) {
        return Run("[CreateGroup(" + group + "," + WindowsDirectory() + ")]");
    }
    // For Meier this gives [AddItem(/opt/rufblitz/rufblitz /Meier,Rufblitz-  Meier,,)]. The name
    // occurs twice, as argument and in the title, and so does any comma in it.
    bool Add(const QString& name, const QString& exe = QStringLiteral("/opt/rufblitz/rufblitz")) {
        return Run("[AddItem(" + exe + " /" + name + ",Rufblitz-  " + name + ",,)]");
    }

    // A pointer, because the folders have to be replaced between tests while the test object lives
    // through the whole run.
    std::unique_ptr<PrivateXdgHomes> xdg_;
    ProgManService progman_;
    QByteArray home_;
    QString workingDirectory_;
};

void ProgManServiceTest::initTestCase() {
    // Taken once, before a test has changed them, so that cleanup can go back to these values
    // after any test.
    home_ = qgetenv("HOME");
    workingDirectory_ = QDir::currentPath();
}

void ProgManServiceTest::init() {
    xdg_ = std::make_unique<PrivateXdgHomes>();
    // A new object has no active group; one left over from the test before would let an item
    // through that has to be refused.
    progman_ = ProgManService();
    // A value from the caller's environment would put an env prefix into the Exec lines and fail
    // the tests that expect the bare command.
    qunsetenv("RUFBLITZ_HOME");
}

void ProgManServiceTest::cleanup() {
    qputenv("HOME", home_);
    // Has to come before the private folders go, since noHomeNoFiles makes them the working
    // directory. This hook also runs after a failed test, so the tests need no restoring code of
    // their own.
    QDir::setCurrent(workingDirectory_);
    xdg_.reset();
}

void ProgManServiceTest::groupListNamesOurGroups() {
    QCOMPARE(progman_.Request("PROGMAN"), QString());
    QVERIFY(Create("Zubehör"));
    QVERIFY(Create("Spiele"));
    QVERIFY(Create("alpha"));
    QVERIFY(Create("Spiele"));  // again: still one group
    // Someone else's directory entries are not ours to list.
    QFile foreign(DirectoryEntryDirectory() + "/Other.directory");
    QVERIFY(foreign.open(QIODevice::WriteOnly));
    // The entry even has the group key, so that key alone must not be enough to be listed. Its
    // file name lacks the rufblitz- prefix that our own entries have.
    foreign.write("[Desktop Entry]\nType=Directory\nName=Other\nX-Rufblitz-Group=Other\n");
    foreign.close();

    // Sorted without regard to case: by character code, alpha would come after both capitals. Each
    // name ends in CR LF, the last one included.
    const QString list = QStringLiteral("alpha\r\nSpiele\r\nZubehör\r\n");
    QCOMPARE(progman_.Request("PROGMAN"), list);
    QCOMPARE(progman_.Request("progman"), list);
    QCOMPARE(progman_.Request("Zubehör"), QString());
    // Read back from the files, not remembered.
    QCOMPARE(ProgManService().Request("PROGMAN"), list);
}

void ProgManServiceTest::refusedCommandsLeaveNothing_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("empty") << "";
    QTest::newRow("no brackets") << "CreateGroup(Rufblitz,/x)";
    QTest::newRow("unknown command") << "[DeleteGroup(Rufblitz)]";
    QTest::newRow("empty group name") << "[CreateGroup(,/x)]";
    QTest::newRow("blank group name") << "[CreateGroup(   ,/x)]";
    QTest::newRow("line break in group name") << "[CreateGroup(a\r\nb,/x)]";
    // The z also ends the escape, because it is no hex digit; a letter from a to f there would be
    // read as part of the character code.
    QTest::newRow("control character in group name") << "[CreateGroup(a\x01z,/x)]";
    QTest::newRow("show unknown group") << "[ShowGroup(Rufblitz,  1)]";
    QTest::newRow("show without command") << "[ShowGroup(Rufblitz)]";
    // Well formed, and refused just because no group has been created or shown before it.
    QTest::newRow("item without active group") << "[AddItem(/x/rufblitz /Meier,Meier,,)]";
}

void ProgManServiceTest::refusedCommandsLeaveNothing() {
    QFETCH(QString, command);
    QVERIFY(!Run(command));
    // A refused command must not leave a group active either, so an ordinary item after it is
    // refused as well.
    QVERIFY(!Add("Meier"));
    // Searches the private folders to their full depth, as a stray file could land in any of them.
    // Empty folders do not count.
    QDirIterator files(xdg_->Path(), QDir::Files, QDirIterator::Subdirectories);
    QVERIFY(!files.hasNext());
}

void ProgManServiceTest::itemGoesToActiveGroup() {
    QVERIFY(Create("A"));
    QVERIFY(Create("B"));
    // Lands in B because creating a group activates it, and B was created last.
    QVERIFY(Add("inB"));
    QVERIFY(Run("[ShowGroup(A,  1)]"));
    QVERIFY(Run("[ShowGroup(B,  2)]"));  // shows B, A stays active
    QVERIFY(Add("inA"));
    // An unknown group leaves none active: the item must not land in A.
    QVERIFY(!Run("[ShowGroup(Nope,  1)]"));
    QVERIFY(!Add("nowhere"));
    // The active group's entry vanished meanwhile: nothing is added either.
    QVERIFY(Run("[ShowGroup(B,  1)]"));
    QVERIFY(QFile::remove(DirectoryEntryDirectory() + "/rufblitz-B.directory"));
    QVERIFY(!Add("gone"));

    // The pattern is rufblitz-, the group, a hyphen and the title, with a blank written as _20:
    // the two blanks in `Rufblitz-  inA` become _20_20. The two refused items have left no file.
    QCOMPARE(Files(LauncherDirectory()), QStringList({"rufblitz-A-Rufblitz-_20_20inA.desktop",
                                                      "rufblitz-B-Rufblitz-_20_20inB.desktop"}));
    const QString inA = LauncherDirectory() + "/rufblitz-A-Rufblitz-_20_20inA.desktop";
    QCOMPARE(RawValue(inA, "X-Rufblitz-Group"), QStringLiteral("A"));
    // This category links the launcher to its group's submenu, which includes the same one;
    // menuFileIsValidAndMended checks both ends.
    QCOMPARE(RawValue(inA, "Categories"), QStringLiteral("X-rufblitz-A;"));
}

void ProgManServiceTest::namesWithCommas_data() {
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("name");
    // The command becomes [AddItem(/opt/rufblitz/rufblitz /Meier, Hans,Rufblitz-  Meier, Hans,,)],
    // with five commas of which three are separators.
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

void ProgManServiceTest::namesWithCommas() {
    QFETCH(QString, group);
    QFETCH(QString, name);
    QVERIFY(Create(group));
    // For the group `x,y` this reads [ShowGroup(x,y,  1)]: the last comma separates, the one
    // before it belongs to the name.
    QVERIFY(Run("[ShowGroup(" + group + ",  1)]"));
    QVERIFY(Add(name));
    QCOMPARE(progman_.Request("PROGMAN"), group + "\r\n");
    const QStringList files = Files(LauncherDirectory());
    QCOMPARE(files.size(), 1);
    const QString path = LauncherDirectory() + "/" + files[0];
    QCOMPARE(RawValue(path, "Name"), "Rufblitz-  " + name);
    // Program and argument are quoted one by one. The slash and the whole name, blanks and commas
    // included, form a single argument.
    QCOMPARE(RawValue(path, "Exec"), "\"/opt/rufblitz/rufblitz\" \"/" + name + "\"");
    QCOMPARE(RawValue(path, "X-Rufblitz-Group"), group);
}

void ProgManServiceTest::sameTitleReplacesOthersCollideUniquely() {
    QVERIFY(Create("Rufblitz"));
    QVERIFY(Add("Meier", "/old/rufblitz"));
    QVERIFY(Add("Meier", "/new/rufblitz"));
    QCOMPARE(Files(LauncherDirectory()).size(), 1);
    QCOMPARE(RawValue(LauncherDirectory() + "/" + Files(LauncherDirectory())[0], "Exec"),
             QStringLiteral("\"/new/rufblitz\" \"/Meier\""));

    // Names longer than a file name may carry: cut the same, kept apart by a counter.
    const QString longName = QString(120, QLatin1Char('x'));
    // The two long names differ just in their last, 121st character, which is lost in the cut.
    QVERIFY(Add(longName + "1"));
    QVERIFY(Add(longName + "2"));
    // Adding the first one again must find its own file among the colliding names and replace it;
    // taking a third name would leave a sixth launcher in the list below.
    QVERIFY(Add(longName + "1"));
    const QString longGroup = QString(120, QLatin1Char('g'));
    QVERIFY(Create(longGroup + "1"));
    QVERIFY(Add("Meier"));
    QVERIFY(Create(longGroup + "2"));
    QVERIFY(Add("Meier"));
    QCOMPARE(progman_.Request("PROGMAN"), longGroup + "1\r\n" + longGroup + "2\r\nRufblitz\r\n");

    QStringList seen;
    for (const QString& file : Files(LauncherDirectory())) {
        // File systems commonly limit a name in bytes, not characters, hence the size of the UTF-8
        // form.
        QVERIFY2(file.toUtf8().size() < 255, qPrintable(file));
        const QString path = LauncherDirectory() + "/" + file;
        // Identifies a launcher by its content, so the test does not depend on where names are cut
        // or how the counter is written.
        seen.append(RawValue(path, "X-Rufblitz-Group") + ": " + RawValue(path, "Name"));
    }
    QStringList expected = {longGroup + "1: Rufblitz-  Meier", longGroup + "2: Rufblitz-  Meier",
                            "Rufblitz: Rufblitz-  Meier", "Rufblitz: Rufblitz-  " + longName + "1",
                            "Rufblitz: Rufblitz-  " + longName + "2"};
    seen.sort();
    expected.sort();
    QCOMPARE(seen, expected);
}

// Placed again, a launcher is replaced whole and keeps the mode it was given since (a desktop
// may want it executable before it trusts it); no temporary file stays behind.
void ProgManServiceTest::replacedLauncherKeepsItsMode() {
    QVERIFY(Create("Rufblitz"));
    QVERIFY(Add("Meier", "/old/rufblitz"));
    // value(0) gives an empty name if nothing was written, where an index of 0 would be out of
    // range.
    const QString path = LauncherDirectory() + "/" + Files(LauncherDirectory()).value(0);
    // In octal this is 0750. An ordinary new file has no execute bits, so finding them afterwards
    // shows that the mode was carried over.
    const QFile::Permissions mode =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup;
    QVERIFY(QFile::setPermissions(path, mode));
    QVERIFY(Add("Meier", "/new/rufblitz"));
    QCOMPARE(Files(LauncherDirectory()), QStringList{QFileInfo(path).fileName()});
    QCOMPARE(RawValue(path, "Exec"), QStringLiteral("\"/new/rufblitz\" \"/Meier\""));
    // QFileInfo reports the rights of the current user as extra flags beside those of the owner.
    // They are masked out because the expected mode has none of them.
    QCOMPARE(QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
             mode);
}

void ProgManServiceTest::menuFileIsValidAndMended() {
    // Angle brackets, quotes, an ampersand and a slash in one name: a strain on the XML of the
    // menu and on the file names alike.
    const QString group = QStringLiteral("<a href=\"x\">&amp;</a>");
    QVERIFY(Create(group));
    QVERIFY(Add("Meier"));
    const QStringList menus = Files(MenuDirectory());
    QCOMPARE(menus.size(), 1);
    // The files of one group share a stem, found here by cutting the five characters of `.menu`.
    // The expectations below are built from it.
    const QString stem = menus[0].chopped(QStringLiteral(".menu").size());
    QCOMPARE(Files(DirectoryEntryDirectory()), QStringList{stem + ".directory"});

    QXmlStreamReader xml(ReadAll(MenuDirectory() + "/" + menus[0]));
    // The names of the open elements from the root down. A start tag adds one and an end tag
    // removes one, so each text is noted with its place, such as Menu/Menu/Name.
    QStringList path;
    QStringList found;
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
    // atEnd is also true after a parse error, so the loop ends either way and this check tells
    // malformed XML from a complete file.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // In document order. The menu refers to the group by its stem and category, so the raw name
    // with its markup does not occur in it.
    QCOMPARE(found, QStringList({"Menu/Name=Applications", "Menu/Menu/Name=" + stem,
                                 "Menu/Menu/Directory=" + stem + ".directory",
                                 "Menu/Menu/Include/Category=X-" + stem}));
    const QString launcher = LauncherDirectory() + "/" + Files(LauncherDirectory())[0];
    QCOMPARE(RawValue(launcher, "Categories"), "X-" + stem + ";");

    // A group whose menu file went missing gets it back when it is created again.
    QVERIFY(QFile::remove(MenuDirectory() + "/" + menus[0]));
    QVERIFY(Create(group));
    QCOMPARE(Files(MenuDirectory()), menus);
    QCOMPARE(progman_.Request("PROGMAN"), group + "\r\n");
}

void ProgManServiceTest::unwritableFolderFailsQuietly() {
    QFile blocker(xdg_->Path() + "/data");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(!Create("Rufblitz"));
    // The caller can tell the user what stood in the way; the menu file written first is gone.
    QCOMPARE(progman_.Problem(), "Der Ordner " + xdg_->Path() +
                                     "/data/desktop-directories kann nicht angelegt werden.");
    QDirIterator files(xdg_->Path(), QDir::Files, QDirIterator::Subdirectories);
    QCOMPARE(files.next(), xdg_->Path() + "/data");
    QVERIFY(!files.hasNext());
    QVERIFY(!Add("Meier"));
    QCOMPARE(progman_.Problem(), QStringLiteral("Es ist keine Programm-Gruppe gewählt."));
    QCOMPARE(progman_.Request("PROGMAN"), QString());
}

void ProgManServiceTest::defaultFolders() {
    qputenv("HOME", xdg_->Path().toLocal8Bit());
    qunsetenv("XDG_DATA_HOME");
    // The XDG rules demand absolute paths, so a relative one counts as not set and the default
    // below HOME applies, as it does for the data folder.
    qputenv("XDG_CONFIG_HOME", "relative/is/invalid");
    QCOMPARE(LauncherDirectory(), xdg_->Path() + "/.local/share/applications");
    QCOMPARE(MenuDirectory(), xdg_->Path() + "/.config/menus/applications-merged");
    QCOMPARE(WindowsDirectory(), xdg_->Path() + "/.local/share");
}

// Without a home directory there is no place for the menu: nothing is written, neither below the
// root nor below the working directory (where a relative HOME would point).
void ProgManServiceTest::noHomeNoFiles() {
    QVERIFY(QDir::setCurrent(xdg_->Path()));
    qputenv("HOME", "relative/home");
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CONFIG_HOME");
    QCOMPARE(LauncherDirectory(), QString());
    QCOMPARE(MenuDirectory(), QString());
    QVERIFY(!Create("Rufblitz"));
    QCOMPARE(progman_.Problem(),
             QStringLiteral("Es ist kein persönlicher Ordner bekannt (HOME ist nicht gesetzt)."));
    QVERIFY(!Add("Meier"));
    QCOMPARE(progman_.Request("PROGMAN"), QString());
    QCOMPARE(QDir(xdg_->Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void ProgManServiceTest::splitCommandLine_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("plain") << "/opt/rufblitz/rufblitz /Meier"
                           << QStringList{"/opt/rufblitz/rufblitz", "/Meier"};
    QTest::newRow("blanks in name") << "/opt/rufblitz/rufblitz /Hans Meier"
                                    << QStringList{"/opt/rufblitz/rufblitz", "/Hans Meier"};
    // The split is at the first blank that has a slash after it. The blank in `mein Ordner` has
    // none, and everything from `/a` on is one argument.
    QTest::newRow("blank in directory") << "/home/anna/mein Ordner/rufblitz /a /b"
                                        << QStringList{"/home/anna/mein Ordner/rufblitz", "/a /b"};
    QTest::newRow("root directory") << "//rufblitz /Meier" << QStringList{"//rufblitz", "/Meier"};
    QTest::newRow("program only") << "/opt/rufblitz/rufblitz"
                                  << QStringList{"/opt/rufblitz/rufblitz"};
    // With real programs under @ (a folder of the test): the program ends where one lies.
    QTest::newRow("folder ending in a blank")
        << "@/pd /bin/rufblitz /Meier" << QStringList{"@/pd /bin/rufblitz", "/Meier"};
    QTest::newRow("name with a slash after a blank")
        << "@/bin/rufblitz /Meier /Büro" << QStringList{"@/bin/rufblitz", "/Meier /Büro"};
}

void ProgManServiceTest::splitCommandLine() {
    QFETCH(QString, commandLine);
    QFETCH(QStringList, arguments);
    QTemporaryDir programs;
    // Both files exist for each row, so a row shows which one is chosen and not merely that one
    // was found.
    for (const QString program : {"/pd /bin/rufblitz", "/bin/rufblitz"}) {
        QVERIFY(QDir().mkpath(QFileInfo(programs.path() + program).absolutePath()));
        QFile file(programs.path() + program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The temporary path is not known when the table is filled, so @ is replaced in input and
    // expectation alike. Rows without it stay as they are.
    commandLine.replace("@", programs.path());
    arguments.replaceInStrings("@", programs.path());
    QCOMPARE(SplitItemCommandLine(commandLine), arguments);
}

void ProgManServiceTest::launcherCarriesTheProgramDirectory_data() {
    QTest::addColumn<QString>("home");  // RUFBLITZ_HOME; "-" for not set
    QTest::addColumn<QStringList>("exec");
    const QStringList program{"/opt/rufblitz/rufblitz", "/Meier"};
    QTest::newRow("not set") << "-" << program;
    QTest::newRow("empty") << "" << program;
    // env sets the variable for the program it starts. The blank in the path must not split the
    // assignment, which is a single argument.
    QTest::newRow("set") << "/srv/pager daten"
                         << QStringList{"env", "RUFBLITZ_HOME=/srv/pager daten"} + program;
    // Made absolute against the directory in use when the item is added, because a desktop may
    // start the launcher from another one.
    QTest::newRow("relative") << "daten"
                              << QStringList{"env",
                                             "RUFBLITZ_HOME=" + QDir::current().filePath("daten")} +
                                     program;
}

void ProgManServiceTest::launcherCarriesTheProgramDirectory() {
    QFETCH(QString, home);
    QFETCH(QStringList, exec);
    if (home != "-") {
        qputenv("RUFBLITZ_HOME", home.toLocal8Bit());
    }
    QVERIFY(Create("Rufblitz") && Run("[ShowGroup(Rufblitz,  1)]") && Add("Meier"));
    // The launcher is written by now, so the variable has done its work; the checks below look at
    // the file alone.
    qunsetenv("RUFBLITZ_HOME");
    const QStringList files = QDir(LauncherDirectory()).entryList({"*.desktop"});
    QCOMPARE(files.size(), 1);
    QFile launcher(LauncherDirectory() + "/" + files.first());
    QVERIFY(launcher.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(launcher.readAll());
    // A second Exec line would go unnoticed below, where the text is cut after the first one.
    QCOMPARE(text.count("\nExec="), 1);
    const QString value = text.section("\nExec=", 1).section('\n', 0, 0);
    // Quoting is left to DesktopEntryExec, so this compares just the arguments and their order.
    // namesWithCommas spells the quoted form out.
    QCOMPARE(value, DesktopEntryExec(exec));
}

// Runs with a QCoreApplication, so no display is needed. The moc file has to be included here
// because the Q_OBJECT class is declared in a source file, not a header.
QTEST_GUILESS_MAIN(ProgManServiceTest)
#include "tst_progmanservice.moc"
