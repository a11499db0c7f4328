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
    QComboBox* cboCom_ = nullptr;
    QComboBox* cboBaud_ = nullptr;
    QComboBox* cboDatenbits_ = nullptr;
    QComboBox* cboParitaet_ = nullptr;
    QComboBox* cboStopbits_ = nullptr;
    QComboBox* cboHandshake_ = nullptr;
    QLineEdit* txtInitstring_ = nullptr;
    QLineEdit* txtRufnummer_ = nullptr;
    QLineEdit* txtPause_ = nullptr;
    QLineEdit* txtSCALLNummer_ = nullptr;
    QLineEdit* txtUmbNummer_ = nullptr;
    QLineEdit* txtPauseUmb_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdAbbrechen_ = nullptr;
    QPushButton* cmdHilfe_ = nullptr;
};

}  // namespace rufblitz
