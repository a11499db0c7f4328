#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace rufblitz {

struct ProgramState;

// The settings dialog frmOption, shown modally by the main window.
class FrmOption : public QDialog {
    Q_OBJECT
  public:
    FrmOption(ProgramState& state, QWidget* parent = nullptr);
    ~FrmOption() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FillFromSettings();
    void SaveAndClose();
    void ShowHelp();

    ProgramState& state_;
    QComboBox* portList_ = nullptr;                 // cboCom
    QComboBox* baudList_ = nullptr;                 // cboBaud
    QComboBox* dataBitsList_ = nullptr;             // cboDatenbits
    QComboBox* parityList_ = nullptr;               // cboParität
    QComboBox* stopBitsList_ = nullptr;             // cboStopbits
    QComboBox* handshakeList_ = nullptr;            // cboHandshake
    QLineEdit* initstringBox_ = nullptr;            // txtInitstring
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
