// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

namespace rufblitz {

struct ProgramState;

// The about box frmInfo, shown modally by the main window.
class FrmInfo : public QDialog {
    Q_OBJECT
  public:
    FrmInfo(ProgramState& state, QWidget* parent = nullptr);
    ~FrmInfo() override;
};

}  // namespace rufblitz
