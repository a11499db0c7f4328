#pragma once

#include <QDialog>

namespace rufblitz {

struct ProgramState;

// The log viewer frmLogDat. Not modal: the main window shows it with show() and keeps a pointer
// to bring it forward when it is asked for again; it deletes itself when closed.
class FrmLogDat : public QDialog {
    Q_OBJECT
  public:
    FrmLogDat(ProgramState& state, QWidget* parent = nullptr);
    ~FrmLogDat() override;
};

}  // namespace rufblitz
