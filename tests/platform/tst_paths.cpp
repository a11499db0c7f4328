// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "platform/paths.h"
#include "support/permissions.h"

using namespace rufblitz;
using namespace rufblitz::test;

class PathsTest : public QObject {
    Q_OBJECT

  private slots:
    // Runs after a failed test too, so a variable set there does not reach the next one.
    void cleanup() {
        qunsetenv("RUFBLITZ_HOME");
        qunsetenv("XDG_CONFIG_HOME");
    }

    void joinPath_data() {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        // Appended as a character, since a NUL inside a plain literal would end the conversion to
        // QString early.
        const QChar nul(u'\0');
        QTest::newRow("plain") << "/home/anna"
                               << "LOG.DAT"
                               << "/home/anna/LOG.DAT";
        QTest::newRow("trailing slash") << "/home/anna/"
                                        << "LOG.DAT"
                                        << "/home/anna/LOG.DAT";
        QTest::newRow("root") << "/"
                              << "LOG.DAT"
                              << "/LOG.DAT";
        QTest::newRow("blanks around") << " \t/home/anna \t"
                                       << "LOG.DAT"
                                       << "/home/anna/LOG.DAT";
        QTest::newRow("blanks inside kept") << "/home/anna/mein Ordner"
                                            << "LOG.DAT"
                                            << "/home/anna/mein Ordner/LOG.DAT";
        QTest::newRow("trailing NUL") << QString("/home/anna") + nul << "LOG.DAT"
                                      << "/home/anna/LOG.DAT";
        // The NUL goes before the slash is looked at; otherwise the result would hold two slashes.
        QTest::newRow("trailing NUL after slash") << QString("/home/anna/") + nul << "LOG.DAT"
                                                  << "/home/anna/LOG.DAT";
        QTest::newRow("only one NUL dropped") << QString("/home/anna") + nul + nul << "LOG.DAT"
                                              << QString("/home/anna") + nul + "/LOG.DAT";
        // Blanks are trimmed before the NUL is dropped. In the other order the NUL would not be
        // the last character and would stay.
        QTest::newRow("blanks after NUL go first") << QString("/home/anna") + nul + "  "
                                                   << "LOG.DAT"
                                                   << "/home/anna/LOG.DAT";
    }
    void joinPath() {
        QFETCH(QString, directory);
        QFETCH(QString, file);
        QFETCH(QString, expected);
        QCOMPARE(JoinPath(directory, file), expected);
    }

    // A program directory copied from Windows: names in any case. Entries are files, "dir:" a
    // directory and "link:" a dangling symbolic link; "" expects the canonical name.
    void findFileIgnoringCase_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("canonical");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing there") << QStringList{} << "Rufblitz.INI"
                                       << "";
        QTest::newRow("canonical") << QStringList{"Rufblitz.INI"} << "Rufblitz.INI"
                                   << "Rufblitz.INI";
        QTest::newRow("upper case") << QStringList{"RUFBLITZ.INI"} << "Rufblitz.INI"
                                    << "RUFBLITZ.INI";
        QTest::newRow("lower case") << QStringList{"empfang.rbx"} << "EMPFANG.RBX"
                                    << "empfang.rbx";
        QTest::newRow("mixed case") << QStringList{"Log.Dat"} << "LOG.DAT"
                                    << "Log.Dat";
        QTest::newRow("canonical wins over others")
            << QStringList{"LOG.DAT", "Log.dat", "log.dat"} << "LOG.DAT"
            << "LOG.DAT";
        // "RUFBLITZ.INI" comes first in byte order, as U (0x55) is less than u (0x75), and still
        // loses to the exact name.
        QTest::newRow("canonical wins over the first in order")
            << QStringList{"RUFBLITZ.INI", "Rufblitz.INI"} << "Rufblitz.INI"
            << "Rufblitz.INI";
        // Capitals sort before small letters, so "RUFBLITZ.ini" precedes "RufBlitz.ini" at the
        // second letter, and both precede the name with a small r. It is not the first entry
        // created, so creation order does not explain the result.
        QTest::newRow("else the first in byte order")
            << QStringList{"rufblitz.ini", "RUFBLITZ.ini", "RufBlitz.ini"} << "Rufblitz.INI"
            << "RUFBLITZ.ini";
        QTest::newRow("a directory of that name counts") << QStringList{"dir:log.dat"} << "LOG.DAT"
                                                         << "log.dat";
        QTest::newRow("a dangling link of that name counts")
            << QStringList{"link:Empfang.rbx"} << "EMPFANG.RBX"
            << "Empfang.rbx";
        // A check that follows links would take LOG.DAT for missing and settle on log.dat.
        QTest::newRow("a dangling link by the canonical name counts")
            << QStringList{"link:LOG.DAT", "log.dat"} << "LOG.DAT"
            << "LOG.DAT";
        // The names differ by a suffix, a missing letter, another character, a prefix and a
        // trailing blank.
        QTest::newRow("only case may differ")
            << QStringList{"LOG.DAT.tmp", "LOG.DA", "LOG_DAT", "xLOG.DAT", "LOG.DAT "} << "LOG.DAT"
            << "";
        QTest::newRow("only ASCII letters fold")
            << QStringList{QString::fromUtf8("RUFBL\u0130TZ.INI"),
                           QString::fromUtf8("rufbl\u0131tz.ini")}
            << "Rufblitz.INI"
            << "";
    }
    void findFileIgnoringCase() {
        QFETCH(QStringList, entries);
        QFETCH(QString, canonical);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        for (const QString& entry : entries) {
            if (entry.startsWith("dir:")) {
                QVERIFY(QDir(dir.path()).mkdir(entry.mid(4)));
            } else if (entry.startsWith("link:")) {
                // The target is not created, which leaves the link dangling.
                QVERIFY(QFile::link(dir.filePath("nirgends"), dir.filePath(entry.mid(5))));
            } else {
                // Opening for writing creates the empty file, and the destructor closes it.
                QFile f(dir.filePath(entry));
                QVERIFY(f.open(QIODevice::WriteOnly));
            }
        }
        // Without a match the result is still a full path, made from the directory and the
        // canonical name.
        const QString want = dir.path() + "/" + (expected.isEmpty() ? canonical : expected);
        QCOMPARE(FindFileIgnoringCase(dir.path(), canonical), want);
        // The directory spelled as JoinPath takes it.
        QCOMPARE(FindFileIgnoringCase(" " + dir.path() + "/ ", canonical), want);
    }

    void findFileInMissingDirectory() {
        // A directory that cannot be listed gives the same answer as one without a match.
        QCOMPARE(FindFileIgnoringCase("/nonexistent/rufblitz", "LOG.DAT"),
                 QString("/nonexistent/rufblitz/LOG.DAT"));
    }

    void programDirectoryFromEnvironment() {
        QTemporaryDir home;
        qputenv("RUFBLITZ_HOME", home.path().toLocal8Bit());
        QCOMPARE(ProgramDirectory(), home.path());
        // Set but empty counts as not set.
        qputenv("RUFBLITZ_HOME", "");
        // The next comparison holds only under this condition: with a directory that may not be
        // written, ProgramDirectory would choose the configuration directory.
        QVERIFY(QFileInfo(ExecutableDirectory()).isWritable());
        QCOMPARE(ProgramDirectory(), ExecutableDirectory());
    }

    void installedLayoutIsNoProgramDirectory() {
        QTemporaryDir prefix;
        QVERIFY(QDir(prefix.path()).mkpath("bin"));
        const QString bin = prefix.filePath("bin");
        QVERIFY(!IsInstalledLayout(bin));  // a build tree, or a folder of its own
        // An empty share/rufblitz beside bin is enough to change the answer.
        QVERIFY(QDir(prefix.path()).mkpath("share/rufblitz"));
        QVERIFY(IsInstalledLayout(bin));  // e.g. ~/.local/bin after cmake --install
    }

    void executableOfThisProcess() {
        // Both sides are resolved because /proc/self/exe is itself a link to the running binary.
        QCOMPARE(QFileInfo(ExecutablePath()).canonicalFilePath(),
                 QFileInfo("/proc/self/exe").canonicalFilePath());
        QCOMPARE(ExecutableDirectory(), QFileInfo(ExecutablePath()).absolutePath());
    }

    // Where the executable's directory may not be written, the files go to the user's
    // configuration directory, which is made when missing.
    void programDirectoryFallsBackToConfig() {
        // Only root can change to another user in the child.
        if (::geteuid() != 0) {
            QSKIP("needs root to run a child that may not write the executable's directory");
        }
        QTemporaryDir config;
        // QTemporaryDir gives access to its owner alone. The child runs as another user and has to
        // create directories in here.
        QVERIFY(QFile::setPermissions(config.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                         QFile::ExeOwner | QFile::ReadOther |
                                                         QFile::WriteOther | QFile::ExeOther));
        const QString xdg = config.path() + "/cfg";
        // Set before the fork so that the child inherits it.
        qputenv("XDG_CONFIG_HOME", xdg.toLocal8Bit());
        const QString expected = xdg + "/rufblitz";
        const QByteArray exeDir = QFile::encodeName(ExecutableDirectory());
        const pid_t child = ::fork();
        // The child leaves through _exit on every path. Returning from the test would run the
        // destructors in the copy and remove the temporary directory while the parent still uses
        // it.
        if (child == 0) {
            // The group has to change first, since after setuid the process no longer has the
            // right to change it.
            if (::setgid(NobodyGid) != 0 || ::setuid(NobodyUid) != 0) {
                ::_exit(2);
            }
            // The exit status carries the result to the parent: 0 for the expected directory, 1
            // for a wrong or missing one, 2 when the user could not be changed, 3 when the
            // executable's directory is writable even so and no fallback would happen.
            if (::access(exeDir.constData(), W_OK) == 0) {
                ::_exit(3);
            }
            // Neither "cfg" nor "rufblitz" below it exists yet, so this call has to make both.
            const QString dir = ProgramDirectory();
            ::_exit(dir == expected && QFileInfo(dir).isDir() ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // The exit status means something only if the child ended by itself and not by a signal.
        QVERIFY(WIFEXITED(status));
        // The skip is decided here because a QSKIP in the child would only reach its own copy of
        // the test run.
        if (WEXITSTATUS(status) == 3) {
            QSKIP("the executable's directory is writable for everyone");
        }
        QCOMPARE(WEXITSTATUS(status), 0);
    }
};

QTEST_GUILESS_MAIN(PathsTest)
#include "tst_paths.moc"
