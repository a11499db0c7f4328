// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/inputchecks.h"

#include "common/inputrules.h"
#include "common/recipientorder.h"
#include "storage/recipients.h"

namespace rufblitz {

std::optional<FieldProblem<BookField>> CheckBookEntry(const QString& name, const QString& number) {
    using Problem = FieldProblem<BookField>;
    if (name.isEmpty()) {
        return Problem{BookField::Name, QStringLiteral("Geben Sie einen beliebigen Namen ein")};
    }
    // The book takes a name holding the free-slot marker for a deleted entry: the recipient would
    // vanish from the list and be overwritten by the next addition.
    if (name.contains(FreeSlotMarker)) {
        return Problem{BookField::Name, NoSpecialCharactersText};
    }
    // The command line's name form cannot reach such a name: "/#..." is its direct form, so a
    // launcher for it would page nobody.
    if (!NameFormCanReach(name)) {
        return Problem{BookField::Name,
                       QStringLiteral("Geben Sie den Namen ohne # am Anfang ein!")};
    }
    switch (CheckPagerNumber(number, NumberSource::BookEntry).Fault) {
        case NumberFault::None:
            return std::nullopt;
        case NumberFault::Empty:
            return Problem{BookField::Number,
                           QStringLiteral("Geben Sie zum Namen eine Rufnummer ein")};
        case NumberFault::WrongLength:
            return Problem{BookField::Number, QStringLiteral("Sie müssen 7 Ziffern eingeben")};
        case NumberFault::NotDigits:
            return Problem{BookField::Number, QStringLiteral("Bitte nur Zahlen eingeben"), true};
    }
    return std::nullopt;
}

std::optional<FieldProblem<ReRegistrationField>> CheckReRegistration(const QString& ownNumber,
                                                                     const QString& password,
                                                                     const QString& postalCode) {
    using Problem = FieldProblem<ReRegistrationField>;
    switch (CheckPagerNumber(ownNumber, NumberSource::BookEntry).Fault) {
        case NumberFault::None:
            break;
        case NumberFault::Empty:
            return Problem{
                ReRegistrationField::OwnNumber,
                QStringLiteral("Bevor sie umbuchen geben Sie bitte Ihre SCALL-Nummer an!")};
        case NumberFault::WrongLength:
            return Problem{ReRegistrationField::OwnNumber,
                           QStringLiteral("Die Empfängernummer ist nicht vollständig!")};
        case NumberFault::NotDigits:
            return Problem{ReRegistrationField::OwnNumber,
                           QStringLiteral("Ihre SCALLNummer enthält ungültige Zeichen!")};
    }
    if (password.isEmpty()) {
        return Problem{ReRegistrationField::Password,
                       QStringLiteral("Geben Sie zum Umbuchen bitte Ihr Empfänger-Paßwort an!")};
    }
    if (password.size() < PasswordLength) {
        return Problem{ReRegistrationField::Password,
                       QStringLiteral("Das Paßwort ist nicht vollständig!")};
    }
    if (postalCode.isEmpty()) {
        return Problem{ReRegistrationField::PostalCode,
                       QStringLiteral("Zum Umbuchen geben Sie bitte eine neue Postleitzahl an!")};
    }
    // Only digits are ever dialled as touch tones.
    if (postalCode.size() < PostalCodeLength || !IsDecimalNumber(postalCode)) {
        return Problem{ReRegistrationField::PostalCode,
                       QStringLiteral("Die Postleitzahl ist nicht vollständig!")};
    }
    return std::nullopt;
}

}  // namespace rufblitz
