// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QPushButton;

namespace rufblitz {

struct ProgramState;
class LauncherStore;

// The icon dialog frmGruppe: places a launcher for the recipient chosen in the main window in a
// group of `store`, an existing one or one it makes.
class FrmGruppe : public QDialog {
    Q_OBJECT
  public:
    FrmGruppe(ProgramState& state, LauncherStore& store, QWidget* parent = nullptr);
    ~FrmGruppe() override;

  private:
    void PlaceIcon();

    ProgramState& state_;
    LauncherStore& store_;
    // The store's groups when the dialog opened: a group not among them is made on OK.
    QStringList listedGroups_;
    QComboBox* groupList_ = nullptr;       // cboGruppen
    QPushButton* okButton_ = nullptr;      // cmdOK
    QPushButton* cancelButton_ = nullptr;  // cmdAbbrechen
};

// What the launcher of `recipientName` runs and what it is called, for a program in
// `programDirectory`: "<directory>/rufblitz" with the one argument "/<name>", and
// "Rufblitz-  <name>", the name without the blanks and tabs at its end. The name form of the
// command line reads the name back from "/<name>".
QStringList ItemArguments(const QString& programDirectory, const QString& recipientName);
QString ItemTitle(const QString& recipientName);

}  // namespace rufblitz
