// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/profile.h"

#include <QList>
#include <algorithm>
#include <optional>
#include <utility>

#include "platform/atomicfile.h"
#include "platform/cp1252.h"
#include "platform/datafile.h"
#include "platform/text.h"

namespace rufblitz {

namespace {

// Longest value a read hands back: the program reads through a 255-character buffer, one of
// which the terminating NUL takes.
constexpr qsizetype MaxValueLength = 254;

bool SameName(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// One line of the file: its text without the line end, and the line end itself ("\r\n", "\r",
// "\n" or "" for a last line without one), so that untouched lines go back exactly as they came.
struct Line {
    QString text;
    QString end;
};

// CR LF, a lone LF (Unix) and a lone CR (old Mac editors) each end a line; a CR LF is one end,
// not a line ended by CR followed by an empty one ended by LF.
QList<Line> SplitLines(const QString& content) {
    QList<Line> lines;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < content.size()) {
        const QChar c = content[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
            ++i;
            continue;
        }
        const qsizetype endLength =
            c == QLatin1Char('\r') && i + 1 < content.size() && content[i + 1] == QLatin1Char('\n')
                ? 2
                : 1;
        lines.append({content.mid(start, i - start), content.mid(i, endLength)});
        i += endLength;
        start = i;
    }
    if (start < content.size()) {
        lines.append({content.mid(start), QString()});
    }
    return lines;
}

// The section a line opens, or nothing when it is no section line. "[" must be the first
// non-blank character and a "]" must follow; blanks inside the brackets do not count.
std::optional<QStringView> SectionName(QStringView line) {
    const QStringView t = TrimBlanksAndTabs(line);
    if (!t.startsWith(QLatin1Char('['))) {
        return std::nullopt;
    }
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0) {
        return std::nullopt;
    }
    return TrimBlanksAndTabs(t.mid(1, close - 1));
}

struct KeyLine {
    QStringView key;
    QStringView value;  // blanks removed, quotes still on
};

// A line "key = value"; a line without "=" is no key line.
std::optional<KeyLine> ParseKeyLine(QStringView line) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) {
        return std::nullopt;
    }
    return KeyLine{TrimBlanksAndTabs(line.left(eq)), TrimBlanksAndTabs(line.mid(eq + 1))};
}

QStringView WithoutQuotes(QStringView value) {
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first) {
            value = value.mid(1, value.size() - 2);
        }
    }
    return value;
}

QString UnquotedValue(QStringView value) {
    return WithoutQuotes(value).left(MaxValueLength).toString();
}

QString OneLine(const QString& value) {
    QString safe = value;
    return safe.replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// The lines of the first section `section`: its header's index and the index after its last
// line (the next section's header or the end), or nothing when it is missing.
std::optional<std::pair<qsizetype, qsizetype>> SectionRange(const QList<Line>& lines,
                                                            QStringView section) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<QStringView> name = SectionName(lines[i].text);
        if (!name || !SameName(*name, section)) {
            continue;
        }
        qsizetype end = i + 1;
        while (end < lines.size() && !SectionName(lines[end].text)) {
            ++end;
        }
        return std::pair{i, end};
    }
    return std::nullopt;
}

// Where a key lives in the file: the index of its section line and of its own line (-1 when
// missing), and the index after which a new key of that section goes.
struct Location {
    qsizetype section = -1;
    qsizetype key = -1;
    qsizetype lastFilled = -1;
};

Location Find(const QList<Line>& lines, QStringView section, QStringView key) {
    Location at;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<QStringView> name = SectionName(lines[i].text);
        if (at.section < 0) {
            if (name && SameName(*name, section)) {
                at.section = i;
                at.lastFilled = i;
            }
            continue;
        }
        if (name) {
            break;  // only the first section of that name counts
        }
        if (!TrimBlanksAndTabs(QStringView(lines[i].text)).isEmpty()) {
            at.lastFilled = i;
        }
        const std::optional<KeyLine> kl = ParseKeyLine(lines[i].text);
        if (kl && SameName(kl->key, key)) {
            at.key = i;
            break;
        }
    }
    return at;
}

// Windows 3.x kept a profile file below 64 KiB; sixteen times that leaves room for any file
// edited by hand and keeps a file that is no profile from filling the memory.
constexpr qint64 MaxProfileBytes = qint64{1024} * 1024;

// A UTF-8 byte-order mark that an editor put in front of the first section. It is no part of the
// first line (it would hide that section) and is written back as it was found.
const QByteArray ByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

struct ProfileText {
    QByteArray mark;  // the byte-order mark, or empty
    QString text;     // the rest, decoded
};

// The file's text: empty when there is none, nothing when it cannot be read (no regular file,
// too large, no permission, another user's link; `error` then says why).
std::optional<ProfileText> ReadFileText(const QString& path, QString* error = nullptr) {
    DataFileRead file = ReadDataFile(path, MaxProfileBytes);
    ProfileText content;
    switch (file.outcome) {
        case DataFileRead::Missing:
            return content;
        case DataFileRead::Unreadable:
            if (error != nullptr) {
                *error = file.reason;
            }
            return std::nullopt;
        case DataFileRead::Read:
            break;
    }
    if (file.bytes.startsWith(ByteOrderMark)) {
        content.mark = ByteOrderMark;
        file.bytes.remove(0, ByteOrderMark.size());
    }
    content.text = DecodeCp1252(file.bytes);
    return content;
}

// The lines of a file about to be rewritten (none when there is no file yet). False when it
// exists but cannot be read: rewriting it would throw its other settings away.
bool LinesToRewrite(const QString& file, QList<Line>* lines, QByteArray* mark) {
    const std::optional<ProfileText> content = ReadFileText(file);
    if (!content) {
        return false;
    }
    *lines = SplitLines(content->text);
    *mark = content->mark;
    return true;
}

QString ValueIn(const QString& text, const QString& section, const QString& key,
                const QString& defaultValue) {
    const QList<Line> lines = SplitLines(text);
    const Location at =
        Find(lines, TrimBlanksAndTabs(QStringView(section)), TrimBlanksAndTabs(QStringView(key)));
    if (at.key < 0) {
        return defaultValue;
    }
    return UnquotedValue(ParseKeyLine(lines[at.key].text)->value);
}

QList<IniEntry> SectionIn(const QString& text, const QString& section) {
    QList<IniEntry> entries;
    const QList<Line> lines = SplitLines(text);
    const auto range = SectionRange(lines, TrimBlanksAndTabs(QStringView(section)));
    if (!range) {
        return entries;
    }
    for (qsizetype i = range->first + 1; i < range->second; ++i) {
        const std::optional<KeyLine> kl = ParseKeyLine(lines[i].text);
        if (!kl || kl->key.isEmpty()) {
            continue;
        }
        const bool seen = std::any_of(entries.cbegin(), entries.cend(),
                                      [&](const IniEntry& e) { return SameName(e.Key, kl->key); });
        if (!seen) {
            entries.append({kl->key.toString(), WithoutQuotes(kl->value).toString()});
        }
    }
    return entries;
}

bool SaveLines(const QString& file, const QByteArray& mark, const QList<Line>& lines) {
    QString content;
    for (const Line& line : lines) {
        content += line.text;
        content += line.end;
    }
    return SaveFileAtomically(file, mark + EncodeCp1252(content));
}

}  // namespace

bool IniFile::Load(const QString& path) {
    text_.clear();
    error_.clear();
    const std::optional<ProfileText> content = ReadFileText(path, &error_);
    if (!content) {
        return false;
    }
    text_ = content->text;
    return true;
}

QString IniFile::Value(const QString& section, const QString& key,
                       const QString& defaultValue) const {
    return ValueIn(text_, section, key, defaultValue);
}

QList<IniEntry> IniFile::Section(const QString& section) const {
    return SectionIn(text_, section);
}

QString ReadIniValue(const QString& file, const QString& section, const QString& key,
                     const QString& defaultValue) {
    IniFile ini;
    ini.Load(file);
    return ini.Value(section, key, defaultValue);
}

bool WriteIniValue(const QString& file, const QString& section, const QString& key,
                   const QString& value) {
    QList<Line> lines;
    QByteArray mark;
    if (!LinesToRewrite(file, &lines, &mark)) {
        return false;
    }

    const QString sectionName = TrimBlanksAndTabs(section);
    const QString keyName = TrimBlanksAndTabs(key);
    const QString safeValue = OneLine(value);
    const QString crlf = QStringLiteral("\r\n");

    const Location at = Find(lines, sectionName, keyName);
    if (at.key >= 0) {
        Line& line = lines[at.key];
        line.text = ParseKeyLine(line.text)->key.toString() + QLatin1Char('=') + safeValue;
    } else {
        qsizetype after = at.section >= 0 ? at.lastFilled : lines.size() - 1;
        if (after >= 0 && lines[after].end.isEmpty()) {
            lines[after].end = crlf;
        }
        if (at.section < 0) {
            lines.insert(++after, {QLatin1Char('[') + sectionName + QLatin1Char(']'), crlf});
        }
        lines.insert(after + 1, {keyName + QLatin1Char('=') + safeValue, crlf});
    }

    return SaveLines(file, mark, lines);
}

QList<IniEntry> ReadIniSection(const QString& file, const QString& section) {
    IniFile ini;
    ini.Load(file);
    return ini.Section(section);
}

bool WriteIniSection(const QString& file, const QString& section, const QList<IniEntry>& entries) {
    QList<Line> lines;
    QByteArray mark;
    if (!LinesToRewrite(file, &lines, &mark)) {
        return false;
    }
    const QString sectionName = TrimBlanksAndTabs(section);
    const QString crlf = QStringLiteral("\r\n");
    QList<Line> keyLines;
    for (const IniEntry& entry : entries) {
        keyLines.append(
            {TrimBlanksAndTabs(entry.Key) + QLatin1Char('=') + OneLine(entry.Value), crlf});
    }

    const auto range = SectionRange(lines, sectionName);
    if (!range) {
        if (entries.isEmpty()) {
            return true;
        }
        if (!lines.isEmpty() && lines.back().end.isEmpty()) {
            lines.back().end = crlf;
        }
        lines.append({QLatin1Char('[') + sectionName + QLatin1Char(']'), crlf});
        lines.append(keyLines);
        return SaveLines(file, mark, lines);
    }

    auto [header, end] = *range;
    if (entries.isEmpty()) {
        lines.remove(header, end - header);
        return SaveLines(file, mark, lines);
    }
    // Comments and blank lines stay where they were; the new keys take the place of the first
    // key line, or follow the header when the section had none.
    qsizetype insertAt = -1;
    for (qsizetype i = end - 1; i > header; --i) {
        if (ParseKeyLine(lines[i].text)) {
            insertAt = i;
            lines.removeAt(i);
        }
    }
    if (insertAt < 0) {
        insertAt = header + 1;
        if (lines[header].end.isEmpty()) {
            lines[header].end = crlf;
        }
    }
    for (qsizetype k = 0; k < keyLines.size(); ++k) {
        lines.insert(insertAt + k, keyLines[k]);
    }
    // The line before whatever follows must still end, or it would run into the next header.
    const qsizetype last = insertAt + keyLines.size() - 1;
    if (last + 1 < lines.size() && lines[last].end.isEmpty()) {
        lines[last].end = crlf;
    }
    return SaveLines(file, mark, lines);
}

}  // namespace rufblitz
