#pragma once

#include <QDialog>

namespace rufblitz {

struct ProgramState;

// The icon dialog frmGruppe: places a launcher for the recipient chosen in the main window.
class FrmGruppe : public QDialog {
    Q_OBJECT
  public:
    FrmGruppe(ProgramState& state, QWidget* parent = nullptr);
    ~FrmGruppe() override;
};

}  // namespace rufblitz
