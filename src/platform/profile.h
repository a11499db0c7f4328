// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

namespace rufblitz {

// Private-profile (INI) access with the behaviour of the Windows functions the program was
// written against: section and key names are compared without case, blanks around names and
// values are ignored, one pair of surrounding quotes is removed from a value, the first match
// wins, a line without "=" is no value, and a value is cut to 254 characters. CR LF, LF and a
// lone CR each end a line, and a UTF-8 byte-order mark at the start of the file is skipped (the
// text is Windows-1252 all the same). Missing file, section or key give `defaultValue`, and so
// does a file that cannot be read (not a regular one of at most 1 MiB, behind another user's
// symbolic link; IniFile tells that apart); a key with an empty value gives "".
QString ReadIniValue(const QString& file, const QString& section, const QString& key,
                     const QString& defaultValue);

// Creates the file, the section and the key when missing (new key at the end of its section,
// new section at the end of the file, each new line ended by CR LF) and otherwise replaces the
// value in its place, keeping every other line, its line end and a byte-order mark byte for
// byte. Line breaks in `value` are written as blanks so that a value can never add a line. The
// file is replaced atomically. Returns false when the file could not be written, or exists and
// could not be read; the old file is then left as it was.
bool WriteIniValue(const QString& file, const QString& section, const QString& key,
                   const QString& value);

struct IniEntry {
    QString Key;
    QString Value;
    bool operator==(const IniEntry&) const = default;
};

// A profile file read once, so that many values come from one moment of it, with the rules of
// ReadIniValue and ReadIniSection.
class IniFile {
  public:
    // True when the file was read, or does not exist (it is then empty); false when it exists but
    // cannot be read (see ReadDataFile), which ErrorString() then says. It is empty then, too.
    bool Load(const QString& path);
    // Why the last Load failed, as a German clause ("die Berechtigung zum Lesen fehlt").
    QString ErrorString() const { return error_; }

    QString Value(const QString& section, const QString& key, const QString& defaultValue) const;
    QList<IniEntry> Section(const QString& section) const;

  private:
    QString text_;
    QString error_;
};

// The keys of the first section `section` in file order, each key once (its first line), values
// as ReadIniValue gives them but not cut: only the program's own sections are read this way, and
// the Windows program ignores them. Nothing when file or section is missing.
QList<IniEntry> ReadIniSection(const QString& file, const QString& section);

// Replaces the key lines of the first section `section` by `entries` (in that order), keeping
// its other lines (comments, blank lines) and every other section byte for byte; a missing
// section is added at the end of the file, and no entries remove the section with its lines.
// Atomic, and false as WriteIniValue.
bool WriteIniSection(const QString& file, const QString& section, const QList<IniEntry>& entries);

}  // namespace rufblitz
