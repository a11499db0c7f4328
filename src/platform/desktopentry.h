// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace rufblitz {

// A value of the Desktop Entry type string: backslash, line breaks and tabs escaped, blanks at
// either end written as \s.
QString DesktopEntryString(const QString& value);
// An Exec value that starts `arguments[0]` with exactly the other arguments: each one quoted,
// '"', '`', '$' and '\' escaped inside the quotes, '%' doubled, then escaped as a string.
QString DesktopEntryExec(const QStringList& arguments);

// The inverse of DesktopEntryString: \s \n \t \r stand for their characters, a backslash before
// any other character for that character, and a lone backslash at the end for itself.
QString UnescapeDesktopEntryString(const QString& value);

// The keys of the [Desktop Entry] group of the file at `path`, their values unescaped and
// without the blanks after "="; empty when the file cannot be read.
QHash<QString, QString> ReadDesktopEntryKeys(const QString& path);

// A piece of a file name for `name`: only [A-Za-z0-9-] pass; every other character, "_"
// included, becomes "_" and two hex digits per UTF-8 byte. The result can hold neither "/" nor
// "..", and different names give different results until they reach `maxLength`, where the
// result is cut before the first piece that would not fit.
QString EncodeForFileName(const QString& name, qsizetype maxLength);

}  // namespace rufblitz
