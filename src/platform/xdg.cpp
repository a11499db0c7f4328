// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/xdg.h"

#include <QDir>

#include "platform/account.h"

namespace rufblitz {

namespace {

bool IsAbsolute(const QString& path) {
    // Only a leading "/": QDir would also take a Qt resource path (":/x") for absolute.
    return path.startsWith(QLatin1Char('/'));
}

QString BaseDirectory(const char* variable, const QString& belowHome) {
    QString value = qEnvironmentVariable(variable);
    if (IsAbsolute(value)) {
        return value;
    }
    const QString home = HomeDirectory();
    if (home.isEmpty()) {
        return {};
    }
    return QDir::cleanPath(home + QLatin1Char('/') + belowHome);
}

}  // namespace

QString HomeDirectory() {
    QString home = qEnvironmentVariable("HOME");
    // A relative HOME is not replaced by the account's directory; it fails the last check and
    // gives an empty result.
    if (home.isEmpty()) {
        const std::optional<Account> account = OwnAccount();
        home = account ? account->Home : QString();
    }
    return IsAbsolute(home) ? home : QString();
}

QString XdgDataHome() {
    return BaseDirectory("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

QString XdgConfigHome() {
    return BaseDirectory("XDG_CONFIG_HOME", QStringLiteral(".config"));
}

QString XdgCacheHome() {
    return BaseDirectory("XDG_CACHE_HOME", QStringLiteral(".cache"));
}

}  // namespace rufblitz
