// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktopentry.h"

#include <QFile>

namespace rufblitz {

QString DesktopEntryString(const QString& value) {
    // Readers drop blanks around a value; \s keeps those at either end.
    qsizetype leading = 0;
    while (leading < value.size() && value[leading] == QLatin1Char(' ')) {
        ++leading;
    }
    qsizetype trailingFrom = value.size();
    // Stopping at `leading` keeps the two ranges apart when the value is all blanks; each blank is
    // then escaped as a leading one. For "  a b " the bounds are 2 and 5, so the blank at index 3
    // stays plain.
    while (trailingFrom > leading && value[trailingFrom - 1] == QLatin1Char(' ')) {
        --trailingFrom;
    }
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('\\')) {
            out += QStringLiteral("\\\\");
        } else if (c == QLatin1Char('\n')) {
            out += QStringLiteral("\\n");
        } else if (c == QLatin1Char('\r')) {
            out += QStringLiteral("\\r");
        } else if (c == QLatin1Char('\t')) {
            out += QStringLiteral("\\t");
        } else if (c == QLatin1Char(' ') && (i < leading || i >= trailingFrom)) {
            out += QStringLiteral("\\s");
        } else {
            out += c;
        }
    }
    return out;
}

// Two layers of escaping apply in this order: the argument a$b is first quoted as "a\$b", then the
// string layer doubles the backslash to "a\\$b". One backslash in an argument thus ends up as
// four.
QString DesktopEntryExec(const QStringList& arguments) {
    QStringList quoted;
    for (const QString& argument : arguments) {
        QString q = QStringLiteral("\"");
        for (const QChar c : argument) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                c == QLatin1Char('\\')) {
                q += QLatin1Char('\\');
            }
            q += c;
        }
        q += QLatin1Char('"');
        q.replace(QLatin1Char('%'), QStringLiteral("%%"));
        quoted.append(q);
    }
    return DesktopEntryString(quoted.join(QLatin1Char(' ')));
}

QString UnescapeDesktopEntryString(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != QLatin1Char('\\') || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        // Taking the escaped character here moves past it, so the second backslash of a pair
        // cannot start another escape.
        switch (value[++i].unicode()) {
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
            default:
                out += value[i];
                break;
        }
    }
    return out;
}

QHash<QString, QString> ReadDesktopEntryKeys(const QString& path) {
    QHash<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return keys;
    }
    bool inGroup = false;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.startsWith(QLatin1Char('['))) {
            // Any other group header ends the group, so keys of later groups are not mixed in.
            inGroup = line.trimmed() == QStringLiteral("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // An "=" at position 0 would give an empty key, and a comment line may contain "=" too.
        if (!inGroup || equals <= 0 || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        QString value = line.mid(equals + 1);
        // Blanks must go before unescaping; afterwards a blank written as \s could not be told
        // from padding.
        while (!value.isEmpty() && value[0] == QLatin1Char(' ')) {
            value.remove(0, 1);
        }
        keys.insert(line.left(equals).trimmed(), UnescapeDesktopEntryString(value));
    }
    return keys;
}

QString EncodeForFileName(const QString& name, qsizetype maxLength) {
    QString encoded;
    for (const char byte : name.toUtf8()) {
        const auto c = static_cast<unsigned char>(byte);
        const bool plain =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        const QString piece =
            plain ? QString(QChar(c))
                  : QStringLiteral("_%1").arg(uint(c), 2, 16, QLatin1Char('0')).toUpper();
        // Only whole pieces are added, so an escape is never split, though a character of several
        // bytes can be. "aä" is a_C3_A4 in full; with maxLength 5 it stops at a_C3, as 4 + 3
        // exceeds 5.
        if (encoded.size() + piece.size() > maxLength) {
            break;
        }
        encoded += piece;
    }
    return encoded;
}

}  // namespace rufblitz
