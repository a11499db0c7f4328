// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QList>
#include <array>

#include "platform/serialdevices.h"

class QComboBox;
class QPushButton;

namespace rufblitz {

struct ProgramState;

// The port dialog frmAnschlüsse, shown modally by the settings dialog: which device each of
// COM1 to COM4 stands for. Each list offers `devices` and takes a typed path as well. OK stores
// the paths as keys COM1 to COM4 of section [Ports], only those that change what the port
// would open; Abbrechen stores nothing.
class FrmAnschluesse : public QDialog {
    Q_OBJECT
  public:
    static constexpr int PortCount = 4;

    FrmAnschluesse(ProgramState& state, const QList<SerialDevice>& devices,
                   QWidget* parent = nullptr);
    ~FrmAnschluesse() override;

  private:
    void SaveAndClose();
    // The path list `index` holds: a chosen entry's path without its description, or what was
    // typed.
    QString PathIn(int index) const;

    ProgramState& state_;
    std::array<QComboBox*, PortCount> deviceLists_{};  // cboCom1 to cboCom4
    QPushButton* okButton_ = nullptr;                  // cmdOK
    QPushButton* cancelButton_ = nullptr;              // cmdAbbrechen
    QPushButton* helpButton_ = nullptr;                // cmdHilfe
};

}  // namespace rufblitz
