#pragma once

#include <QDialog>

namespace rufblitz {

struct ProgramState;

// The re-registration dialog frmUmbuchen, shown modally by the main window. It starts the
// re-registration call in the transmission window and closes itself when the call is over.
class FrmUmbuchen : public QDialog {
    Q_OBJECT
  public:
    FrmUmbuchen(ProgramState& state, QWidget* parent = nullptr);
    ~FrmUmbuchen() override;
};

}  // namespace rufblitz
