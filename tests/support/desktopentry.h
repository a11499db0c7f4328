// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QMultiHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace rufblitz::test {

// The Desktop Entry rules, read back independently of the program's writer.

// A value of type string: \s \n \t \r \\ are its only escapes.
std::optional<QString> UnescapeDesktopString(const QString& value);

// The arguments an Exec value starts a program with; nullopt where the value breaks the rules
// (a field code, an unquoted reserved character, a bad escape inside quotes, an open quote).
std::optional<QStringList> ParseExec(const QString& raw);

struct Launcher {
    QString path;
    QByteArray bytes;
    QMultiHash<QString, QString> keys;  // raw values
    bool wellFormed = true;             // one group header, then only key=value lines
};

Launcher ReadLauncher(const QString& path);

}  // namespace rufblitz::test
