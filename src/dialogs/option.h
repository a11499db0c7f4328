#pragma once

#include <QDialog>

namespace rufblitz {

struct ProgramState;

// The settings dialog frmOption, shown modally by the main window.
class FrmOption : public QDialog {
    Q_OBJECT
  public:
    FrmOption(ProgramState& state, QWidget* parent = nullptr);
    ~FrmOption() override;
};

}  // namespace rufblitz
