#pragma once

#include <QString>

#include "transmission/frmsenden.h"

namespace rufblitz::test {

// The re-registration inputs as plain texts, without the dialog.
class PlainInputs final : public ReRegistrationInputs {
  public:
    QString OwnNumber, Password, PostalCode;
    QString OwnNumberText() const override { return OwnNumber; }
    QString PasswordText() const override { return Password; }
    QString PostalCodeText() const override { return PostalCode; }
};

}  // namespace rufblitz::test
