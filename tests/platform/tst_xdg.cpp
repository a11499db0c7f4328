// SPDX-License-Identifier: GPL-3.0-or-later
#include <pwd.h>
#include <unistd.h>

#include <QFile>
#include <QTest>

#include "platform/xdg.h"

using namespace rufblitz;

namespace {

// The order is fixed: "which" indexes this array and also selects the function called in
// baseDirectories(), so both must change together.
const char* const Variables[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"};

// "-" stands for a variable that is not set.
void SetOrUnset(const char* variable, const QString& value) {
    // An empty value is not "-": it leaves the variable set but empty, which the rows test apart
    // from a variable that is absent.
    if (value == "-") {
        qunsetenv(variable);
    } else {
        qputenv(variable, QFile::encodeName(value));
    }
}

// The home directory of this process's account, as the account database has it.
QString AccountHome() {
    // The entry lies in storage that a later lookup may overwrite, so the directory is converted
    // to a QString at once. An account without an entry gives an empty string.
    const passwd* entry = ::getpwuid(::geteuid());
    return entry == nullptr ? QString() : QFile::decodeName(entry->pw_dir);
}

}  // namespace

class XdgTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { home_ = qgetenv("HOME"); }
    // QtTest calls this after each data row, also after one that failed, so no row inherits the
    // environment of the one before.
    void cleanup() {
        qputenv("HOME", home_);
        for (const char* variable : Variables) {
            qunsetenv(variable);
        }
    }

    void baseDirectories_data();
    void baseDirectories();

  private:
    QByteArray home_;
};

void XdgTest::baseDirectories_data() {
    QTest::addColumn<int>("which");      // index into Variables
    QTest::addColumn<QString>("value");  // of the variable; "-" not set
    QTest::addColumn<QString>("home");   // $HOME; "-" not set
    // "@account/..." is below the account's home directory.
    QTest::addColumn<QString>("expected");
    QTest::newRow("data: absolute, as it is") << 0 << "/srv/daten/"
                                              << "/home/anna"
                                              << "/srv/daten/";
    QTest::newRow("data: not set") << 0 << "-"
                                   << "/home/anna"
                                   << "/home/anna/.local/share";
    QTest::newRow("config: not set") << 1 << "-"
                                     << "/home/anna"
                                     << "/home/anna/.config";
    QTest::newRow("cache: not set") << 2 << "-"
                                    << "/home/anna"
                                    << "/home/anna/.cache";
    QTest::newRow("config: absolute") << 1 << "/etc/anna"
                                      << "/home/anna"
                                      << "/etc/anna";
    QTest::newRow("cache: absolute") << 2 << "/var/cache/anna"
                                     << "/home/anna"
                                     << "/var/cache/anna";
    QTest::newRow("data: empty") << 0 << ""
                                 << "/home/anna"
                                 << "/home/anna/.local/share";
    QTest::newRow("config: relative") << 1 << "config"
                                      << "/home/anna"
                                      << "/home/anna/.config";
    QTest::newRow("cache: dot relative") << 2 << "./cache"
                                         << "/home/anna"
                                         << "/home/anna/.cache";
    // Only a shell expands the tilde. In a variable it is an ordinary character, so this value
    // counts as relative and the default applies.
    QTest::newRow("config: tilde is no home") << 1 << "~/.config"
                                              << "/home/anna"
                                              << "/home/anna/.config";
    QTest::newRow("data: no resource path") << 0 << ":/share"
                                            << "/home/anna"
                                            << "/home/anna/.local/share";
    QTest::newRow("home with a trailing slash") << 1 << "-"
                                                << "/home/anna/"
                                                << "/home/anna/.config";
    QTest::newRow("home is the root") << 2 << "-"
                                      << "/"
                                      << "/.cache";
    // With no absolute home there is nothing to put the default below, and the result is empty
    // rather than a path relative to the working directory.
    QTest::newRow("relative home is none") << 0 << "-"
                                           << "anna"
                                           << "";
    QTest::newRow("relative home, variable set") << 0 << "/srv/daten"
                                                 << "anna"
                                                 << "/srv/daten";
    QTest::newRow("home not set: the account's") << 1 << "-"
                                                 << "-"
                                                 << "@account/.config";
    QTest::newRow("home empty: the account's") << 2 << ""
                                               << ""
                                               << "@account/.cache";
}

void XdgTest::baseDirectories() {
    QFETCH(int, which);
    QFETCH(QString, value);
    QFETCH(QString, home);
    QFETCH(QString, expected);
    // The other two variables point elsewhere, so that reading the wrong one shows.
    for (int i = 0; i < 3; ++i) {
        // With which = 1, XDG_CONFIG_HOME gets the row's value while the other two become /wrong/0
        // and /wrong/2.
        SetOrUnset(Variables[i], i == which ? value : QStringLiteral("/wrong/%1").arg(i));
    }
    SetOrUnset("HOME", home);
    if (expected.startsWith("@account")) {
        const QString account = AccountHome();
        if (!account.startsWith('/')) {
            expected.clear();  // no home directory to be had
        } else {
            // For an account home of /home/x, "@account/.config" becomes "/home/x/.config". A home
            // of "/" is replaced by nothing, giving "/.config" and not "//.config".
            expected.replace("@account", account == "/" ? "" : account);
        }
    }
    const QString got = which == 0 ? XdgDataHome() : which == 1 ? XdgConfigHome() : XdgCacheHome();
    QCOMPARE(got, expected);
}

QTEST_GUILESS_MAIN(XdgTest)
#include "tst_xdg.moc"
