// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/desktopentry.h"

#include <QFile>

namespace rufblitz::test {

std::optional<QString> UnescapeDesktopString(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != QLatin1Char('\\')) {
            out += value[i];
            continue;
        }
        // Moves on to the character after the backslash; a backslash at the very end escapes
        // nothing and is an error.
        if (++i == value.size()) {
            return std::nullopt;
        }
        // toLatin1 gives 0 for a character outside Latin-1, which ends in the default branch and
        // is refused.
        switch (value[i].toLatin1()) {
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
            case '\\':
                out += QLatin1Char('\\');
                break;
            default:
                return std::nullopt;
        }
    }
    return out;
}

std::optional<QStringList> ParseExec(const QString& raw) {
    // Backslashes are undone twice, here and inside quotes: four in the file become two here and
    // one in the argument.
    const std::optional<QString> unescaped = UnescapeDesktopString(raw);
    if (!unescaped) {
        return std::nullopt;
    }
    // No field codes are expected: only "%%", the literal percent sign.
    QString s;
    for (qsizetype i = 0; i < unescaped->size(); ++i) {
        if ((*unescaped)[i] == QLatin1Char('%')) {
            if (i + 1 == unescaped->size() || (*unescaped)[i + 1] != QLatin1Char('%')) {
                return std::nullopt;
            }
            // Skips the first of the pair so that the second is appended: 100%% becomes 100%. This
            // applies inside quotes too, as quoting is handled later.
            ++i;
        }
        s += (*unescaped)[i];
    }
    const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QStringList arguments;
    qsizetype i = 0;
    while (i < s.size()) {
        if (s[i] == QLatin1Char(' ')) {
            ++i;
            continue;
        }
        QString argument;
        // Quotes must enclose a whole argument. "" yields an empty argument, and "a"b is refused
        // because a blank or the end has to follow the closing quote.
        if (s[i] == QLatin1Char('"')) {
            ++i;
            while (i < s.size() && s[i] != QLatin1Char('"')) {
                if (s[i] == QLatin1Char('\\')) {
                    if (i + 1 == s.size() || !QStringLiteral("\"`$\\").contains(s[i + 1])) {
                        return std::nullopt;
                    }
                    ++i;
                } else if (s[i] == QLatin1Char('`') || s[i] == QLatin1Char('$')) {
                    // Must be escaped even inside quotes.
                    return std::nullopt;
                }
                argument += s[i++];
            }
            if (i == s.size()) {
                return std::nullopt;
            }
            ++i;
            if (i < s.size() && s[i] != QLatin1Char(' ')) {
                return std::nullopt;
            }
        } else {
            while (i < s.size() && s[i] != QLatin1Char(' ')) {
                if (reserved.contains(s[i])) {
                    return std::nullopt;
                }
                argument += s[i++];
            }
        }
        arguments.append(argument);
    }
    return arguments;
}

Launcher ReadLauncher(const QString& path) {
    Launcher launcher;
    launcher.path = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        launcher.wellFormed = false;
        return launcher;
    }
    launcher.bytes = file.readAll();
    QList<QByteArray> lines = launcher.bytes.split('\n');
    if (lines.isEmpty() || lines.takeFirst() != "[Desktop Entry]" || !lines.endsWith("") ||
        launcher.bytes.contains('\r')) {
        launcher.wellFormed = false;
    }
    lines.removeLast();
    for (const QByteArray& line : lines) {
        const qsizetype equals = line.indexOf('=');
        const QByteArray key = line.left(equals);
        bool plainKey = equals > 0;
        for (const char c : key) {
            // Brackets are not accepted, so a localised key such as Name[de] marks the file as
            // malformed, as does a comment or a blank line. The loop still collects the other
            // keys.
            plainKey = plainKey && (QChar::isLetterOrNumber(uchar(c)) || c == '-');
        }
        if (!plainKey) {
            launcher.wellFormed = false;
            continue;
        }
        // The split is at the first equals sign, so a value may contain more of them. A repeated
        // key keeps all its values, which lets a caller notice duplicates.
        launcher.keys.insert(QString::fromUtf8(key), QString::fromUtf8(line.mid(equals + 1)));
    }
    return launcher;
}

}  // namespace rufblitz::test
