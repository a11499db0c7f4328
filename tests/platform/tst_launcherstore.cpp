// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QXmlStreamReader>

#include "platform/desktopentry.h"
#include "platform/launcherstore.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value of `key` in a file of ours, as written.
QString RawValue(const QString& path, const QString& key) {
    for (const QByteArray& line : ReadAll(path).split('\n')) {
        if (line.startsWith(key.toUtf8() + '=')) {
            return QString::fromUtf8(line.mid(key.size() + 1));
        }
    }
    return {};
}

QStringList Files(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

}  // namespace

class LauncherStoreTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void groupListNamesOurGroups();
    void refusalsLeaveNothing_data();
    void refusalsLeaveNothing();
    void launcherGoesToItsGroup();
    void namesWithCommas_data();
    void namesWithCommas();
    void sameTitleReplacesOthersCollideUniquely();
    void replacedLauncherKeepsItsMode();
    void menuFileIsValidAndMended();
    void unwritableFolderFailsQuietly();
    void defaultFolders();
    void noHomeNoFiles();
    void launcherCarriesTheProgramDirectory_data();
    void launcherCarriesTheProgramDirectory();

  private:
    bool Create(const QString& group) { return store_.CreateGroup(group).isEmpty(); }
    // A recipient's launcher in `group`, as the icon dialog places it.
    bool Add(const QString& name, const QString& exe = QStringLiteral("/opt/rufblitz/rufblitz"),
             const QString& group = QStringLiteral("Rufblitz")) {
        return store_.AddLauncher(group, "Rufblitz-  " + name, {exe, "/" + name}).isEmpty();
    }

    std::unique_ptr<PrivateXdgHomes> xdg_;
    LauncherStore store_;
    QByteArray home_;
    QString workingDirectory_;
};

void LauncherStoreTest::initTestCase() {
    home_ = qgetenv("HOME");
    workingDirectory_ = QDir::currentPath();
}

void LauncherStoreTest::init() {
    xdg_ = std::make_unique<PrivateXdgHomes>();
    qunsetenv("RUFBLITZ_HOME");
}

void LauncherStoreTest::cleanup() {
    qputenv("HOME", home_);
    QDir::setCurrent(workingDirectory_);
    xdg_.reset();
}

void LauncherStoreTest::groupListNamesOurGroups() {
    QCOMPARE(store_.Groups(), QStringList());
    QVERIFY(Create("Zubehör"));
    QVERIFY(Create("Spiele"));
    QVERIFY(Create("alpha"));
    QVERIFY(Create("Spiele"));        // again: still one group
    QVERIFY(Create(" \tSpiele\t "));  // blanks and tabs around a name do not count
    // Someone else's directory entries are not ours to list.
    QFile foreign(DirectoryEntryDirectory() + "/Other.directory");
    QVERIFY(foreign.open(QIODevice::WriteOnly));
    foreign.write("[Desktop Entry]\nType=Directory\nName=Other\nX-Rufblitz-Group=Other\n");
    foreign.close();

    const QStringList groups{"alpha", "Spiele", "Zubehör"};
    QCOMPARE(store_.Groups(), groups);
    // Read back from the files, not remembered.
    QCOMPARE(LauncherStore().Groups(), groups);
}

void LauncherStoreTest::refusalsLeaveNothing_data() {
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("problem");  // of making the group
    QTest::newRow("empty group name") << ""
                                      << "Die Programm-Gruppe braucht einen Namen.";
    QTest::newRow("blank group name") << "  \t "
                                      << "Die Programm-Gruppe braucht einen Namen.";
    QTest::newRow("line break in group name")
        << "a\r\nb"
        << "Der Name der Programm-Gruppe enthält ein Steuerzeichen.";
    QTest::newRow("control character in group name")
        << "a\x01z"
        << "Der Name der Programm-Gruppe enthält ein Steuerzeichen.";
}

void LauncherStoreTest::refusalsLeaveNothing() {
    QFETCH(QString, group);
    QFETCH(QString, problem);
    QCOMPARE(store_.CreateGroup(group), problem);
    // A launcher needs a group that is there, a program and no NUL character.
    const QString trimmed = group.trimmed();
    QCOMPARE(store_.AddLauncher(group, "Rufblitz-  Meier", {"/x/rufblitz", "/Meier"}),
             "Die Programm-Gruppe " + trimmed + " gibt es nicht.");
    QCOMPARE(store_.AddLauncher("Rufblitz", "Rufblitz-  Meier", {"/x/rufblitz", "/Meier"}),
             QStringLiteral("Die Programm-Gruppe Rufblitz gibt es nicht."));
    QDirIterator files(xdg_->Path(), QDir::Files, QDirIterator::Subdirectories);
    QVERIFY(!files.hasNext());

    QVERIFY(Create("Rufblitz"));
    const QString noCommand =
        QStringLiteral("Der Befehl des Icons ist leer oder enthält ein Nullzeichen.");
    QCOMPARE(store_.AddLauncher("Rufblitz", "Rufblitz-  Meier", {}), noCommand);
    QCOMPARE(store_.AddLauncher("Rufblitz", "Rufblitz-  Meier", {"", "/Meier"}), noCommand);
    QCOMPARE(store_.AddLauncher("Rufblitz", "Rufblitz-  Meier",
                                {"/x/rufblitz", QStringLiteral("/Me\0ier")}),
             noCommand);
    QCOMPARE(store_.AddLauncher("Rufblitz", QStringLiteral("Rufblitz-  Me\0ier"),
                                {"/x/rufblitz", "/Meier"}),
             noCommand);
    QCOMPARE(Files(LauncherDirectory()), QStringList());
}

void LauncherStoreTest::launcherGoesToItsGroup() {
    QVERIFY(Create("A"));
    QVERIFY(Create("B"));
    QVERIFY(Add("inB", "/opt/rufblitz/rufblitz", "B"));
    QVERIFY(Add("inA", "/opt/rufblitz/rufblitz", " A\t"));
    // A part of a group's name is no group.
    QVERIFY(!Add("nowhere", "/opt/rufblitz/rufblitz", "Nope"));
    // The group's entry vanished meanwhile: nothing is added.
    QVERIFY(QFile::remove(DirectoryEntryDirectory() + "/rufblitz-B.directory"));
    QCOMPARE(store_.AddLauncher("B", "Rufblitz-  gone", {"/x/rufblitz", "/gone"}),
             QStringLiteral("Die Programm-Gruppe B gibt es nicht."));

    QCOMPARE(Files(LauncherDirectory()), QStringList({"rufblitz-A-Rufblitz-_20_20inA.desktop",
                                                      "rufblitz-B-Rufblitz-_20_20inB.desktop"}));
    const QString inA = LauncherDirectory() + "/rufblitz-A-Rufblitz-_20_20inA.desktop";
    QCOMPARE(RawValue(inA, "X-Rufblitz-Group"), QStringLiteral("A"));
    QCOMPARE(RawValue(inA, "Categories"), QStringLiteral("X-rufblitz-A;"));
}

void LauncherStoreTest::namesWithCommas_data() {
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

void LauncherStoreTest::namesWithCommas() {
    QFETCH(QString, group);
    QFETCH(QString, name);
    QVERIFY(Create(group));
    QVERIFY(Add(name, "/opt/rufblitz/rufblitz", group));
    QCOMPARE(store_.Groups(), QStringList{group});
    const QStringList files = Files(LauncherDirectory());
    QCOMPARE(files.size(), 1);
    const QString path = LauncherDirectory() + "/" + files[0];
    QCOMPARE(RawValue(path, "Name"), "Rufblitz-  " + name);
    QCOMPARE(RawValue(path, "Exec"), "\"/opt/rufblitz/rufblitz\" \"/" + name + "\"");
    QCOMPARE(RawValue(path, "X-Rufblitz-Group"), group);
}

void LauncherStoreTest::sameTitleReplacesOthersCollideUniquely() {
    QVERIFY(Create("Rufblitz"));
    QVERIFY(Add("Meier", "/old/rufblitz"));
    QVERIFY(Add("Meier", "/new/rufblitz"));
    QCOMPARE(Files(LauncherDirectory()).size(), 1);
    QCOMPARE(RawValue(LauncherDirectory() + "/" + Files(LauncherDirectory())[0], "Exec"),
             QStringLiteral("\"/new/rufblitz\" \"/Meier\""));

    // Names longer than a file name may carry: cut the same, kept apart by a counter.
    const QString longName = QString(120, QLatin1Char('x'));
    QVERIFY(Add(longName + "1"));
    QVERIFY(Add(longName + "2"));
    QVERIFY(Add(longName + "1"));
    const QString longGroup = QString(120, QLatin1Char('g'));
    QVERIFY(Create(longGroup + "1"));
    QVERIFY(Add("Meier", "/opt/rufblitz/rufblitz", longGroup + "1"));
    QVERIFY(Create(longGroup + "2"));
    QVERIFY(Add("Meier", "/opt/rufblitz/rufblitz", longGroup + "2"));
    QCOMPARE(store_.Groups(), QStringList({longGroup + "1", longGroup + "2", "Rufblitz"}));

    QStringList seen;
    for (const QString& file : Files(LauncherDirectory())) {
        QVERIFY2(file.toUtf8().size() < 255, qPrintable(file));
        const QString path = LauncherDirectory() + "/" + file;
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
void LauncherStoreTest::replacedLauncherKeepsItsMode() {
    QVERIFY(Create("Rufblitz"));
    QVERIFY(Add("Meier", "/old/rufblitz"));
    const QString path = LauncherDirectory() + "/" + Files(LauncherDirectory()).value(0);
    const QFile::Permissions mode =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup;
    QVERIFY(QFile::setPermissions(path, mode));
    QVERIFY(Add("Meier", "/new/rufblitz"));
    QCOMPARE(Files(LauncherDirectory()), QStringList{QFileInfo(path).fileName()});
    QCOMPARE(RawValue(path, "Exec"), QStringLiteral("\"/new/rufblitz\" \"/Meier\""));
    QCOMPARE(QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
             mode);
}

void LauncherStoreTest::menuFileIsValidAndMended() {
    const QString group = QStringLiteral("<a href=\"x\">&amp;</a>");
    QVERIFY(Create(group));
    QVERIFY(Add("Meier", "/opt/rufblitz/rufblitz", group));
    const QStringList menus = Files(MenuDirectory());
    QCOMPARE(menus.size(), 1);
    const QString stem = menus[0].chopped(QStringLiteral(".menu").size());
    QCOMPARE(Files(DirectoryEntryDirectory()), QStringList{stem + ".directory"});

    QXmlStreamReader xml(ReadAll(MenuDirectory() + "/" + menus[0]));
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
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(found, QStringList({"Menu/Name=Applications", "Menu/Menu/Name=" + stem,
                                 "Menu/Menu/Directory=" + stem + ".directory",
                                 "Menu/Menu/Include/Category=X-" + stem}));
    const QString launcher = LauncherDirectory() + "/" + Files(LauncherDirectory())[0];
    QCOMPARE(RawValue(launcher, "Categories"), "X-" + stem + ";");

    // A group whose menu file went missing gets it back when it is created again.
    QVERIFY(QFile::remove(MenuDirectory() + "/" + menus[0]));
    QVERIFY(Create(group));
    QCOMPARE(Files(MenuDirectory()), menus);
    QCOMPARE(store_.Groups(), QStringList{group});
}

void LauncherStoreTest::unwritableFolderFailsQuietly() {
    QFile blocker(xdg_->Path() + "/data");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The caller can tell the user what stood in the way; the menu file written first is gone.
    QCOMPARE(
        store_.CreateGroup("Rufblitz"),
        "Der Ordner " + xdg_->Path() + "/data/desktop-directories kann nicht angelegt werden.");
    QDirIterator files(xdg_->Path(), QDir::Files, QDirIterator::Subdirectories);
    QCOMPARE(files.next(), xdg_->Path() + "/data");
    QVERIFY(!files.hasNext());
    QCOMPARE(store_.AddLauncher("Rufblitz", "Rufblitz-  Meier", {"/x/rufblitz", "/Meier"}),
             QStringLiteral("Die Programm-Gruppe Rufblitz gibt es nicht."));
    QCOMPARE(store_.Groups(), QStringList());
}

void LauncherStoreTest::defaultFolders() {
    qputenv("HOME", xdg_->Path().toLocal8Bit());
    qunsetenv("XDG_DATA_HOME");
    qputenv("XDG_CONFIG_HOME", "relative/is/invalid");
    QCOMPARE(LauncherDirectory(), xdg_->Path() + "/.local/share/applications");
    QCOMPARE(DirectoryEntryDirectory(), xdg_->Path() + "/.local/share/desktop-directories");
    QCOMPARE(MenuDirectory(), xdg_->Path() + "/.config/menus/applications-merged");
}

// Without a home directory there is no place for the menu: nothing is written, neither below the
// root nor below the working directory (where a relative HOME would point).
void LauncherStoreTest::noHomeNoFiles() {
    QVERIFY(QDir::setCurrent(xdg_->Path()));
    qputenv("HOME", "relative/home");
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CONFIG_HOME");
    QCOMPARE(LauncherDirectory(), QString());
    QCOMPARE(MenuDirectory(), QString());
    QCOMPARE(store_.CreateGroup("Rufblitz"),
             QStringLiteral("Es ist kein persönlicher Ordner bekannt (HOME ist nicht gesetzt)."));
    QVERIFY(!Add("Meier"));
    QCOMPARE(store_.Groups(), QStringList());
    QCOMPARE(QDir(xdg_->Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void LauncherStoreTest::launcherCarriesTheProgramDirectory_data() {
    QTest::addColumn<QString>("home");  // RUFBLITZ_HOME; "-" for not set
    QTest::addColumn<QStringList>("exec");
    const QStringList program{"/opt/rufblitz/rufblitz", "/Meier"};
    QTest::newRow("not set") << "-" << program;
    QTest::newRow("empty") << "" << program;
    QTest::newRow("set") << "/srv/pager daten"
                         << QStringList{"env", "RUFBLITZ_HOME=/srv/pager daten"} + program;
    QTest::newRow("relative") << "daten"
                              << QStringList{"env",
                                             "RUFBLITZ_HOME=" + QDir::current().filePath("daten")} +
                                     program;
}

void LauncherStoreTest::launcherCarriesTheProgramDirectory() {
    QFETCH(QString, home);
    QFETCH(QStringList, exec);
    if (home != "-") {
        qputenv("RUFBLITZ_HOME", home.toLocal8Bit());
    }
    QVERIFY(Create("Rufblitz") && Add("Meier"));
    qunsetenv("RUFBLITZ_HOME");
    const QStringList files = QDir(LauncherDirectory()).entryList({"*.desktop"});
    QCOMPARE(files.size(), 1);
    QFile launcher(LauncherDirectory() + "/" + files.first());
    QVERIFY(launcher.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(launcher.readAll());
    QCOMPARE(text.count("\nExec="), 1);
    const QString value = text.section("\nExec=", 1).section('\n', 0, 0);
    QCOMPARE(value, DesktopEntryExec(exec));
}

QTEST_GUILESS_MAIN(LauncherStoreTest)
#include "tst_launcherstore.moc"
