// SPDX-License-Identifier: GPL-3.0-or-later
// Rufblitz.INI from the input: every read must agree with a reference reader written from the
// Windows profile rules, and one write must change exactly its own line (or add its key or
// section where Windows adds it) and nothing else.
//
// Input: [file bytes][value bytes][value length, 2 bytes LE, low 10 bits][selector]
// Selector: bits 0-1 where the names come from (0 a program key, 1 a section and key of the
// file, 2 "section=key=value" in the value bytes, 3 a section of the file and "key=value" in
// the value bytes), bits 2-5 an index, bit 6 names in other case and padded with blanks,
// bit 7 no file at all.

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <optional>

#include "fuzzsupport.h"
#include "platform/cp1252.h"
#include "platform/profile.h"
#include "storage/settings.h"

using namespace rufblitz;
using namespace rufblitz::fuzz;

namespace {

constexpr qsizetype MaxValue = 254;

struct ProgramKey {
    const char* section;
    const char* key;
    const char* fallback;
};
constexpr ProgramKey kProgramKeys[] = {
    {"Modem", "Port", "2"},          {"Modem", "Baudrate", "2400"},
    {"Modem", "Datenbits", "8"},     {"Modem", "Stopbits", "1"},
    {"Modem", "Paritaet", "keine"},  {"Modem", "Handshake", "kein"},
    {"Modem", "Initstring", "ATDT"}, {"SCALL", "Rufnummer", "01681"},
    {"SCALL", "UmbNummer", "01680"}, {"Modem", "PauseRuf", "27"},
    {"Modem", "PauseUmb", "32"},     {"User", "SCALLNr.", "1234567"},
};
constexpr int kProgramKeyCount = int(std::size(kProgramKeys));

// --- Reference reader, kept apart from the code under test on purpose ---

bool IsBlankByte(char c) {
    return c == ' ' || c == '\t';
}

QByteArray TrimBytes(const QByteArray& b) {
    qsizetype from = 0;
    qsizetype to = b.size();
    while (from < to && IsBlankByte(b[from])) {
        ++from;
    }
    while (to > from && IsBlankByte(b[to - 1])) {
        --to;
    }
    return b.mid(from, to - from);
}

QString TrimText(const QString& s) {
    qsizetype from = 0;
    qsizetype to = s.size();
    while (from < to && (s[from] == u' ' || s[from] == u'\t')) {
        ++from;
    }
    while (to > from && (s[to - 1] == u' ' || s[to - 1] == u'\t')) {
        --to;
    }
    return s.mid(from, to - from);
}

bool SameName(const QString& a, const QString& b) {
    return TrimText(a).toCaseFolded() == TrimText(b).toCaseFolded();
}

// A line as stored: its text and its line end ("\r\n", "\r", "\n" or none on a last line).
struct RefLine {
    QByteArray text;
    QByteArray end;
};

// The file as the format describes it: a UTF-8 byte-order mark at the very start belongs to no
// line; then each line is a run of bytes that are neither CR nor LF, ended by CR LF, a lone CR or
// a lone LF, and what follows the last line end is a last line without one. Stated as a pattern,
// apart from the reader's own scan.
struct RefSplitFile {
    QByteArray mark;
    QList<RefLine> lines;
};

RefSplitFile RefSplit(const QByteArray& content) {
    static const QByteArray mark = QByteArrayLiteral("\xEF\xBB\xBF");
    static const QRegularExpression line(QStringLiteral("([^\\r\\n]*)(\\r\\n?|\\n)"));
    RefSplitFile file;
    QByteArrayView rest(content);
    if (rest.startsWith(mark)) {
        file.mark = mark;
        rest = rest.sliced(mark.size());
    }
    // Latin-1 maps each byte to one character and back.
    const QString text = QString::fromLatin1(rest);
    qsizetype consumed = 0;
    for (QRegularExpressionMatchIterator it = line.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        FUZZ_CHECK(m.capturedStart() == consumed, "the line pattern skipped bytes");
        file.lines.append({m.captured(1).toLatin1(), m.captured(2).toLatin1()});
        consumed = m.capturedEnd();
    }
    if (consumed < text.size()) {
        file.lines.append({text.sliced(consumed).toLatin1(), {}});
    }
    return file;
}

QByteArray RefJoin(const QList<RefLine>& lines) {
    QByteArray out;
    for (const RefLine& l : lines) {
        out += l.text + l.end;
    }
    return out;
}

std::optional<QString> RefSectionName(const QByteArray& text) {
    const QByteArray t = TrimBytes(text);
    if (!t.startsWith('[')) {
        return std::nullopt;
    }
    const qsizetype close = t.indexOf(']');
    if (close < 0) {
        return std::nullopt;
    }
    return DecodeCp1252(TrimBytes(t.mid(1, close - 1)));
}

struct RefKeyLine {
    QByteArray key;    // trimmed
    QByteArray value;  // trimmed, quotes still on
};

std::optional<RefKeyLine> RefKey(const QByteArray& text) {
    const qsizetype eq = text.indexOf('=');
    if (eq < 0) {
        return std::nullopt;
    }
    return RefKeyLine{TrimBytes(text.left(eq)), TrimBytes(text.mid(eq + 1))};
}

QString RefValue(QByteArray v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        v = v.mid(1, v.size() - 2);
    }
    return DecodeCp1252(v.left(MaxValue));
}

struct RefFound {
    qsizetype section = -1;  // line of the first section of that name
    qsizetype key = -1;      // line of the key in it
    qsizetype sectionEnd = -1;
};

QString Folded(const QString& name) {
    return TrimText(name).toCaseFolded();
}

// A file split and parsed once, so that many lookups stay cheap.
class RefIni {
  public:
    explicit RefIni(const std::optional<QByteArray>& content) : exists_(content.has_value()) {
        if (!content) {
            return;
        }
        RefSplitFile split = RefSplit(*content);
        mark_ = split.mark;
        lines_ = std::move(split.lines);
        for (const RefLine& l : lines_) {
            Parsed p;
            if (const std::optional<QString> name = RefSectionName(l.text)) {
                p.section = Folded(*name);
            } else if (const std::optional<RefKeyLine> kl = RefKey(l.text)) {
                p.key = Folded(DecodeCp1252(kl->key));
                p.value = kl->value;
            }
            parsed_.append(p);
        }
    }

    const QList<RefLine>& Lines() const { return lines_; }
    const QByteArray& Mark() const { return mark_; }

    RefFound Find(const QString& section, const QString& key) const {
        const QString s = Folded(section);
        const QString k = Folded(key);
        RefFound f;
        for (qsizetype i = 0; i < parsed_.size(); ++i) {
            const Parsed& p = parsed_[i];
            if (f.section < 0) {
                if (p.section && *p.section == s) {
                    f.section = i;
                }
                continue;
            }
            if (p.section) {
                f.sectionEnd = i;
                return f;
            }
            if (f.key < 0 && p.key && *p.key == k) {
                f.key = i;
            }
        }
        f.sectionEnd = parsed_.size();
        return f;
    }

    QString Read(const QString& section, const QString& key, const QString& fallback) const {
        if (!exists_) {
            return fallback;
        }
        const RefFound f = Find(section, key);
        return f.key < 0 ? fallback : RefValue(parsed_[f.key].value);
    }

  private:
    struct Parsed {
        std::optional<QString> section;
        std::optional<QString> key;
        QByteArray value;
    };
    bool exists_;
    QByteArray mark_;
    QList<RefLine> lines_;
    QList<Parsed> parsed_;
};

// Pauses load as whole 16-bit numbers, anything else as the default.
qint16 RefPause(const QString& text, qint16 fallback) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        negative = t[i] == u'-';
        ++i;
    }
    if (i == t.size()) {
        return fallback;
    }
    qint64 n = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < u'0' || t[i] > u'9') {
            return fallback;
        }
        n = n * 10 + (t[i].unicode() - u'0');
        if (n > 40000) {
            return fallback;
        }
    }
    n = negative ? -n : n;
    return n < -32768 || n > 32767 ? fallback : qint16(n);
}

// --- Names used by one run ---

bool WritableName(const QString& name) {
    if (TrimText(name).isEmpty()) {
        return false;
    }
    for (const QChar c : name) {
        if (c == u'=' || c == u'[' || c == u']' || c == u'\r' || c == u'\n') {
            return false;
        }
    }
    return true;
}

// Other case on every second ASCII letter, blanks around: lookups must not care.
QString Mangled(const QString& name) {
    QString out = name;
    for (qsizetype i = 0; i < out.size(); i += 2) {
        const char16_t c = out[i].unicode();
        if (c >= u'a' && c <= u'z') {
            out[i] = QChar(c - 32);
        } else if (c >= u'A' && c <= u'Z') {
            out[i] = QChar(c + 32);
        }
    }
    return QStringLiteral(" \t") + out + QStringLiteral("\t ");
}

struct FileSection {
    QString name;
    QList<QString> keys;
};

QList<FileSection> SectionsOf(const QList<RefLine>& lines) {
    QList<FileSection> out;
    for (const RefLine& l : lines) {
        if (const std::optional<QString> name = RefSectionName(l.text)) {
            out.append({*name, {}});
        } else if (const std::optional<RefKeyLine> kl = RefKey(l.text); kl && !out.isEmpty()) {
            out.back().keys.append(DecodeCp1252(kl->key));
        }
    }
    return out;
}

// What the line keys' texts mean, as a serial-port control takes them.
std::optional<int> RefPort(const QString& text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n >= 1 && n <= 4 ? std::optional<int>(n) : std::nullopt;
}
std::optional<int> RefBaudRate(const QString& text) {
    static const QStringList rates = {"110",   "300",    "600",    "1200",  "2400",  "4800",
                                      "9600",  "14400",  "19200",  "28800", "38400", "56000",
                                      "57600", "115200", "128000", "256000"};
    QString digits = text;
    while (digits.size() > 1 && digits.startsWith('0')) {
        digits.remove(0, 1);
    }
    const bool allDigits = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= u'0' && c <= u'9';
    });
    return allDigits && rates.contains(digits) ? std::optional<int>(digits.toInt()) : std::nullopt;
}
std::optional<int> RefDataBits(const QString& text) {
    return text.size() == 1 && text[0] >= u'5' && text[0] <= u'8'
               ? std::optional<int>(text[0].unicode() - u'0')
               : std::nullopt;
}
std::optional<int> RefWord(const QString& text, const QStringList& words) {
    const qsizetype i = words.indexOf(text);
    return i >= 0 ? std::optional<int>(int(i)) : std::nullopt;
}
template <class T>
std::optional<int> RefIndex(const std::optional<T>& value) {
    return value ? std::optional<int>(int(*value)) : std::nullopt;
}

// Reads through the code under test agree with the reference: the given names, and the
// program's keys as LoadSettings loads them (reads are costly, so once a run is enough).
void CheckReads(const QString& path, const RefIni& content,
                const QList<std::pair<QString, QString>>& names, bool settingsToo) {
    const QString none = QStringLiteral("\x01none");
    for (const auto& [section, key] : names) {
        const QString want = content.Read(section, key, none);
        const QString got = ReadIniValue(path, section, key, none);
        FUZZ_CHECK(got == want, QStringLiteral("[%1] %2: got \"%3\", want \"%4\"")
                                    .arg(Shown(section), Shown(key), Shown(got), Shown(want)));
    }
    if (!settingsToo) {
        return;
    }
    Settings s;
    FUZZ_CHECK(LoadSettings(path, s), QStringLiteral("the settings were not read"));
    // The line keys by what their texts mean, the rest as texts.
    const auto ref = [&content](int i) {
        const ProgramKey& k = kProgramKeys[i];
        return content.Read(k.section, k.key, k.fallback);
    };
    FUZZ_CHECK(s.Port == RefPort(ref(0)), "Port");
    FUZZ_CHECK(s.Baudrate == RefBaudRate(ref(1)), "Baudrate");
    FUZZ_CHECK(s.Datenbits == RefDataBits(ref(2)), "Datenbits");
    FUZZ_CHECK(RefIndex(s.Stopbits) == RefWord(ref(3), {"1", "1.5", "2"}), "Stopbits");
    FUZZ_CHECK(RefIndex(s.Paritaet) ==
                   RefWord(ref(4), {"keine", "ungerade", "gerade", "Markierung", "Leerzeichen"}),
               "Paritaet");
    FUZZ_CHECK(
        RefIndex(s.Handshake) == RefWord(ref(5), {"kein", "Xon/Xoff", "RTS/CTS", "RTS+Xon/Xoff"}),
        "Handshake");
    const QString texts[] = {s.Initstring, s.Rufnummer, s.UmbNummer};
    for (int i = 6; i < 9; ++i) {
        FUZZ_CHECK(texts[i - 6] == ref(i), kProgramKeys[i].key);
    }
    FUZZ_CHECK(s.PauseRuf == RefPause(content.Read("Modem", "PauseRuf", "27"), 27),
               QString::number(s.PauseRuf));
    FUZZ_CHECK(s.PauseUmb == RefPause(content.Read("Modem", "PauseUmb", "32"), 32),
               QString::number(s.PauseUmb));
    FUZZ_CHECK(s.SCALLNr == content.Read("User", "SCALLNr.", "1234567"), s.SCALLNr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t fileEnd = size;
    uint8_t selector = 0;
    size_t valueLength = 0;
    if (fileEnd >= 1) {
        selector = data[--fileEnd];
    }
    if (fileEnd >= 2) {
        valueLength = (data[fileEnd - 2] | (size_t(data[fileEnd - 1]) << 8)) & 0x3ff;
        fileEnd -= 2;
        valueLength = std::min(valueLength, fileEnd);
    }
    fileEnd -= valueLength;
    const QByteArray fileBytes(reinterpret_cast<const char*>(data), qsizetype(fileEnd));
    QByteArray valueBytes(reinterpret_cast<const char*>(data + fileEnd), qsizetype(valueLength));

    const QString path = WorkFile(SettingsFileName);
    std::optional<QByteArray> before;
    if (selector & 0x80) {
        Remove(path);
    } else {
        WriteBytes(path, fileBytes);
        before = fileBytes;
    }
    const RefIni refBefore(before);
    const QList<RefLine>& oldLines = refBefore.Lines();
    const QList<FileSection> sections = SectionsOf(oldLines);

    // The section, key and value of this run.
    const int index = (selector >> 2) & 15;
    const ProgramKey& programKey = kProgramKeys[index % kProgramKeyCount];
    QString section = programKey.section;
    QString key = programKey.key;
    switch (selector & 3) {
        case 1:
            if (!sections.isEmpty()) {
                const FileSection& s = sections[index % sections.size()];
                section = s.name;
                if (!s.keys.isEmpty()) {
                    key = s.keys[index % s.keys.size()];
                }
            }
            break;
        case 2: {
            const qsizetype first = valueBytes.indexOf('=');
            const qsizetype second = first < 0 ? -1 : valueBytes.indexOf('=', first + 1);
            if (second >= 0) {
                section = DecodeCp1252(valueBytes.left(first));
                key = DecodeCp1252(valueBytes.mid(first + 1, second - first - 1));
                valueBytes = valueBytes.mid(second + 1);
            }
            break;
        }
        case 3: {
            if (!sections.isEmpty()) {
                section = sections[index % sections.size()].name;
            }
            const qsizetype eq = valueBytes.indexOf('=');
            if (eq >= 0) {
                key = DecodeCp1252(valueBytes.left(eq));
                valueBytes = valueBytes.mid(eq + 1);
            }
            break;
        }
    }
    if (selector & 0x40) {
        section = Mangled(section);
        key = Mangled(key);
    }

    QList<std::pair<QString, QString>> names{{section, key}};
    // A few names of the file itself, so that reads of hand-made files are compared too.
    for (const FileSection& s : sections) {
        for (const QString& k : s.keys) {
            if (names.size() < 6) {
                names.append({s.name, k});
            }
        }
    }
    // The file as given is read once by the name of this run; the other names are read after
    // the write, which leaves all but one line as they were.
    CheckReads(path, refBefore, names.mid(0, 1), false);
    FUZZ_CHECK(Exists(path) == before.has_value(), "a read created or removed the file");

    // The program never writes names that could break the line structure.
    if (!WritableName(section) || !WritableName(key)) {
        section = programKey.section;
        key = programKey.key;
    }
    const QString value = DecodeCp1252(valueBytes);
    FUZZ_CHECK(WriteIniValue(path, section, key, value), "write failed");
    const QByteArray after = ReadBytes(path);

    // What the write must have produced.
    QByteArray safe = valueBytes;
    safe.replace('\r', ' ').replace('\n', ' ');
    QList<RefLine> lines = oldLines;
    const RefFound found = refBefore.Find(section, key);
    const QByteArray newKeyLine = EncodeCp1252(TrimText(key)) + '=' + safe;
    if (found.key >= 0) {
        // In place: the key as it was spelled, the new value, the old line end.
        lines[found.key].text = RefKey(lines[found.key].text)->key + '=' + safe;
    } else if (found.section >= 0) {
        // Behind the last line of the section that is not blank.
        qsizetype last = found.section;
        for (qsizetype i = found.section + 1; i < found.sectionEnd; ++i) {
            if (!TrimBytes(lines[i].text).isEmpty()) {
                last = i;
            }
        }
        if (lines[last].end.isEmpty()) {
            lines[last].end = "\r\n";
        }
        lines.insert(last + 1, {newKeyLine, "\r\n"});
    } else {
        if (!lines.isEmpty() && lines.back().end.isEmpty()) {
            lines.back().end = "\r\n";
        }
        lines.append({'[' + EncodeCp1252(TrimText(section)) + ']', "\r\n"});
        lines.append({newKeyLine, "\r\n"});
    }
    // A byte-order mark stays in front.
    const QByteArray expected = refBefore.Mark() + RefJoin(lines);
    FUZZ_CHECK(after == expected,
               QStringLiteral("file after write: %1").arg(FirstDifference(after, expected)));

    // The value reads back as written, by either spelling of the names.
    const QString readBack = RefValue(TrimBytes(safe));
    const QString none = QStringLiteral("\x01none");
    for (const auto& [s, k] :
         {std::pair{section, key}, std::pair{TrimText(section), TrimText(key)}}) {
        const QString got = ReadIniValue(path, s, k, none);
        FUZZ_CHECK(
            got == readBack,
            QStringLiteral("read back \"%1\", want \"%2\"").arg(Shown(got), Shown(readBack)));
    }

    // The file still parses, and every other setting reads as before.
    const RefIni refAfter(after);
    CheckReads(path, refAfter, names, true);
    for (const auto& [s, k] : names) {
        if (SameName(s, section) && SameName(k, key)) {
            continue;
        }
        FUZZ_CHECK(refAfter.Read(s, k, none) == refBefore.Read(s, k, none),
                   QStringLiteral("[%1] %2 changed").arg(Shown(s), Shown(k)));
    }
    for (const ProgramKey& k : kProgramKeys) {
        if (SameName(k.section, section) && SameName(k.key, key)) {
            continue;
        }
        FUZZ_CHECK(refAfter.Read(k.section, k.key, none) == refBefore.Read(k.section, k.key, none),
                   QStringLiteral("%1/%2 changed").arg(k.section, k.key));
    }
    return 0;
}
