#pragma once

#include <QDialog>

namespace rufblitz {

struct ProgramState;

// The recipient book frmEmpfänger, shown modally by the main window.
class FrmEmpfaenger : public QDialog {
    Q_OBJECT
  public:
    FrmEmpfaenger(ProgramState& state, QWidget* parent = nullptr);
    ~FrmEmpfaenger() override;
};

}  // namespace rufblitz
