#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "platform/paths.h"

using namespace rufblitz;

class PathsTest : public QObject {
    Q_OBJECT

  private slots:
    void cleanup() {
        qunsetenv("RUFBLITZ_HOME");
        qunsetenv("XDG_CONFIG_HOME");
    }

    void joinPath_data() {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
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
        QTest::newRow("trailing NUL after slash") << QString("/home/anna/") + nul << "LOG.DAT"
                                                  << "/home/anna/LOG.DAT";
        QTest::newRow("only one NUL dropped") << QString("/home/anna") + nul + nul << "LOG.DAT"
                                              << QString("/home/anna") + nul + "/LOG.DAT";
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

    void programDirectoryFromEnvironment() {
        QTemporaryDir home;
        qputenv("RUFBLITZ_HOME", home.path().toLocal8Bit());
        QCOMPARE(ProgramDirectory(), home.path());
        // Set but empty counts as not set.
        qputenv("RUFBLITZ_HOME", "");
        QVERIFY(QFileInfo(ExecutableDirectory()).isWritable());
        QCOMPARE(ProgramDirectory(), ExecutableDirectory());
    }

    void installedLayoutIsNoProgramDirectory() {
        QTemporaryDir prefix;
        QVERIFY(QDir(prefix.path()).mkpath("bin"));
        const QString bin = prefix.filePath("bin");
        QVERIFY(!IsInstalledLayout(bin));  // a build tree, or a folder of its own
        QVERIFY(QDir(prefix.path()).mkpath("share/rufblitz"));
        QVERIFY(IsInstalledLayout(bin));  // e.g. ~/.local/bin after cmake --install
    }

    void executableOfThisProcess() {
        QCOMPARE(QFileInfo(ExecutablePath()).canonicalFilePath(),
                 QFileInfo("/proc/self/exe").canonicalFilePath());
        QCOMPARE(ExecutableDirectory(), QFileInfo(ExecutablePath()).absolutePath());
    }

    // Where the executable's directory may not be written, the files go to the user's
    // configuration directory, which is made when missing.
    void programDirectoryFallsBackToConfig() {
        if (::geteuid() != 0) {
            QSKIP("needs root to run a child that may not write the executable's directory");
        }
        QTemporaryDir config;
        QVERIFY(QFile::setPermissions(config.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                         QFile::ExeOwner | QFile::ReadOther |
                                                         QFile::WriteOther | QFile::ExeOther));
        const QString xdg = config.path() + "/cfg";
        qputenv("XDG_CONFIG_HOME", xdg.toLocal8Bit());
        const QString expected = xdg + "/rufblitz";
        const QByteArray exeDir = QFile::encodeName(ExecutableDirectory());
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
                ::_exit(2);
            }
            if (::access(exeDir.constData(), W_OK) == 0) {
                ::_exit(3);
            }
            const QString dir = ProgramDirectory();
            ::_exit(dir == expected && QFileInfo(dir).isDir() ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        QVERIFY(WIFEXITED(status));
        if (WEXITSTATUS(status) == 3) {
            QSKIP("the executable's directory is writable for everyone");
        }
        QCOMPARE(WEXITSTATUS(status), 0);
    }
};

QTEST_GUILESS_MAIN(PathsTest)
#include "tst_paths.moc"
