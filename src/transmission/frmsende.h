#pragma once

#include <QDialog>
#include <QString>

namespace rufblitz {

struct ProgramState;

// What the re-registration dialog offers the transmission window: the texts of its three boxes.
class ReRegistrationInputs {
  public:
    virtual ~ReRegistrationInputs() = default;
    virtual QString OwnNumberText() const = 0;   // txtSCALLNummer
    virtual QString PasswordText() const = 0;    // txtLegitimation
    virtual QString PostalCodeText() const = 0;  // txtPLZ
};

// The transmission window frmSenden. Shown modally (exec()), it starts the call by itself, runs
// the page sequence (inputs from state.Main) or, when state.ReRegistrationMode is set, the
// re-registration sequence (inputs from `reRegistration`), logs the attempt and closes itself.
class FrmSenden : public QDialog {
    Q_OBJECT
  public:
    FrmSenden(ProgramState& state, QWidget* parent = nullptr,
              const ReRegistrationInputs* reRegistration = nullptr);
    ~FrmSenden() override;

    // (private members are the implementer's)
};

}  // namespace rufblitz
