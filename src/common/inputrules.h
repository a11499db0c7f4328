// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

namespace rufblitz {

inline const QString AllowedCharactersMessage =
    QStringLiteral("Folgende Zeichen sind erlaubt: 1234567890 U - ( ) <Leer>");
inline constexpr int MaxMessageLength = 15;
inline constexpr int MaxNumberLength = 7;

// A message may hold the digits, capital U, blank, "-", "(" and ")".
bool IsMessageCharacter(QChar c);

// What a key typed into a message box may insert: message characters, and Backspace.
bool MessageTextPasses(const QString& text);

// 0 when every character is allowed (also for ""), 1 at the first one that is not.
int CheckMessageCharacters(const QString& text);

// The key filter of a message box: a typed character code passes when it is a message
// character, or Backspace (8) when `backspacePasses`.
bool MessageKeyPasses(int code, bool backspacePasses = true);

// "numeric" for pager numbers and postal codes: one or more decimal digits and nothing else
// (no sign, separator or blank).
bool IsDecimalNumber(const QString& text);

// A whole number typed into a settings box: decimal digits only (blanks around them do not
// count), from `low` to `high`; nullopt for anything else, the empty box included.
std::optional<int> WholeNumberInRange(const QString& text, int low, int high);

// Where a pager number is given; each place has a rule of its own (see CheckPagerNumber).
enum class NumberSource {
    BookEntry,    // typed to be stored: the recipient book, the user's own re-registered number
    SinglePage,   // the main window's number box, or the stored number a command-line name finds
    DirectForm,   // all that follows "R:" in the command line's direct form
    GroupMember,  // the stored number of a member of a group that is paged
    SnppPager,    // what an SNPP client names in PAGEr: a number only when it is one
};

enum class NumberFault {
    None,
    Empty,
    WrongLength,  // not 7 characters, or for the direct form a digit after the 7th
    NotDigits,    // something else than the decimal digits 0 to 9
};

struct PagerNumber {
    QString Dialled;  // what the call dials when there is no fault
    NumberFault Fault = NumberFault::None;
};

// The pager-number rule, one for every place a number comes from; the first fault counts, in the
// order of NumberFault.
PagerNumber CheckPagerNumber(const QString& text, NumberSource source);

}  // namespace rufblitz
