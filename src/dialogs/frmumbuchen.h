#pragma once

#include <QDialog>

#include "transmission/frmsenden.h"

class QLineEdit;
class QPushButton;

namespace rufblitz {

struct ProgramState;

// The re-registration dialog frmUmbuchen, shown modally by the main window. It starts the
// re-registration call in the transmission window and closes itself when the call is over.
// The transmission window reads the three boxes through ReRegistrationInputs.
class FrmUmbuchen : public QDialog, public ReRegistrationInputs {
    Q_OBJECT
  public:
    FrmUmbuchen(ProgramState& state, QWidget* parent = nullptr);
    ~FrmUmbuchen() override;

    QString OwnNumberText() const override;
    QString PasswordText() const override;
    QString PostalCodeText() const override;

    // Every way of closing ends here: the main window shows the last outcome, and the next
    // transmission is a page again.
    void done(int result) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ReRegister();
    bool InputsAreValid();

    ProgramState& state_;
    QLineEdit* txtSCALLNummer_ = nullptr;
    QLineEdit* txtLegitimation_ = nullptr;
    QLineEdit* txtPLZ_ = nullptr;
    QPushButton* Befehl1_ = nullptr;
    QPushButton* Befehl2_ = nullptr;
};

}  // namespace rufblitz
