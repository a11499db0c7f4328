// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

namespace rufblitz {

// The checks a dialog runs on its fields before it goes on, in the order the user is told: the
// first field that fails, what the user is told, and whether its text goes for retyping. The
// dialog shows the message and moves the focus.
template <typename Field>
struct FieldProblem {
    Field Where;
    QString Message;
    bool ClearField = false;
};

inline const QString NoSpecialCharactersText =
    QStringLiteral("Geben Sie den Namen ohne Sonderzeichen ein!");

// A recipient as typed into the book.
enum class BookField { Name, Number };
std::optional<FieldProblem<BookField>> CheckBookEntry(const QString& name, const QString& number);

// A re-registration as typed: the user's own pager number, its password and the new postal code.
// Emptiness and length count the text as typed, blanks included.
inline constexpr int PasswordLength = 4;
inline constexpr int PostalCodeLength = 5;
enum class ReRegistrationField { OwnNumber, Password, PostalCode };
std::optional<FieldProblem<ReRegistrationField>> CheckReRegistration(const QString& ownNumber,
                                                                     const QString& password,
                                                                     const QString& postalCode);

}  // namespace rufblitz
