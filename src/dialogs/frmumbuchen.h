// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace rufblitz {

struct ProgramState;

// The re-registration dialog frmUmbuchen, shown modally by the main window (ShowModalDialog). It
// starts the re-registration call with its three boxes in the transmission window and closes itself
// when the call is over.
class FrmUmbuchen : public QDialog {
    Q_OBJECT
  public:
    FrmUmbuchen(ProgramState& state, QWidget* parent = nullptr);
    ~FrmUmbuchen() override;

    // Every way of closing ends here: the main window shows the last outcome.
    void done(int result) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ReRegister();
    // The call has ended: the dialog closes, the main window shows the outcome.
    void ReRegistrationEnded();
    bool InputsAreValid();

    ProgramState& state_;
    QLineEdit* ownNumberBox_ = nullptr;        // txtSCALLNummer
    QLineEdit* passwordBox_ = nullptr;         // txtLegitimation
    QLineEdit* postalCodeBox_ = nullptr;       // txtPLZ
    QPushButton* reRegisterButton_ = nullptr;  // Befehl1, "&Umbuchen"
    QPushButton* cancelButton_ = nullptr;      // Befehl2, "&Abbrechen"
};

}  // namespace rufblitz
