// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <array>
#include <optional>

#include "storage/settings.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace rufblitz {

struct ProgramState;

// The settings dialog frmOption, shown modally by the main window. Beside the settings it opens
// the port dialog (which device each COM port stands for) and the modem test, which tries the
// line settings the dialog shows before they are saved.
class FrmOption : public QDialog {
    Q_OBJECT
  public:
    FrmOption(ProgramState& state, QWidget* parent = nullptr);
    ~FrmOption() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FillFromSettings();
    // Names the device beside each COM port, as the [Ports] section maps it now.
    void ShowPortDevices();
    // "1" to "4" for the chosen COM port, "" when none is.
    QString ChosenPort() const;
    // The port and line settings the lists show, as OK would store them.
    LineTexts ShownLineSettings() const;
    // The attempts and the wait the redial boxes hold. A value the settings cannot take is
    // refused: the user is told, its box gets the focus, and nothing is returned.
    std::optional<std::array<int, 2>> CheckedRedialValues();
    void SaveAndClose();
    void EditPorts();
    void TestModem();

    ProgramState& state_;
    QComboBox* portList_ = nullptr;                 // cboCom
    QComboBox* baudList_ = nullptr;                 // cboBaud
    QComboBox* dataBitsList_ = nullptr;             // cboDatenbits
    QComboBox* parityList_ = nullptr;               // cboParität
    QComboBox* stopBitsList_ = nullptr;             // cboStopbits
    QComboBox* handshakeList_ = nullptr;            // cboHandshake
    QLineEdit* initstringBox_ = nullptr;            // txtInitstring
    QLineEdit* modemInitBox_ = nullptr;             // txtModeminit
    QLineEdit* attemptsBox_ = nullptr;              // txtWahlversuche
    QLineEdit* redialWaitBox_ = nullptr;            // txtWahlabstand
    QPushButton* portsButton_ = nullptr;            // cmdAnschlüsse
    QPushButton* modemTestButton_ = nullptr;        // cmdModemtest
    QLineEdit* pageNumberBox_ = nullptr;            // txtRufnummer
    QLineEdit* pagePauseBox_ = nullptr;             // txtPause
    QLineEdit* ownNumberBox_ = nullptr;             // txtSCALLNummer
    QLineEdit* reRegistrationNumberBox_ = nullptr;  // txtUmbNummer
    QLineEdit* reRegistrationPauseBox_ = nullptr;   // txtPauseUmb
    QPushButton* okButton_ = nullptr;               // cmdOK
    QPushButton* cancelButton_ = nullptr;           // cmdAbbrechen
    QPushButton* helpButton_ = nullptr;             // cmdHilfe
};

}  // namespace rufblitz
