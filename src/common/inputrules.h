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

// The number of the command line's direct form, `afterR` being all that follows "R:": its first
// 7 characters must be digits and no digit may follow them. Fewer digits or an 8th would dial a
// number the network takes for another pager.
bool IsDirectFormNumber(const QString& afterR);

}  // namespace rufblitz
