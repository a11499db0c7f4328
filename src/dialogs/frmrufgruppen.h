// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QList>

#include "storage/groups.h"

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace rufblitz {

struct ProgramState;

// The groups dialog frmRufgruppen, shown modally by the main window: creates, renames, edits and
// deletes the groups of recipients. The groups are edited in memory and written only by "&OK",
// and only when they changed; once it has finished with Accepted the settings file holds them.
class FrmRufgruppen : public QDialog {
    Q_OBJECT
  public:
    FrmRufgruppen(ProgramState& state, QWidget* parent = nullptr);
    ~FrmRufgruppen() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FillGroupList();
    void ShowGroup(int row);
    void Rename(const QString& text);
    void MemberToggled(QListWidgetItem* item);
    void New();
    void Delete();
    void DeleteGroup(int row);
    void Save();
    // The first group whose name cannot stand, with its message; -1 when all can.
    int FirstNameProblem(QString& message) const;

    ProgramState& state_;
    QList<RecipientGroup> stored_;  // as read from the file
    QList<RecipientGroup> groups_;  // as edited, in list order
    // The recipients a group may take, once each, in the program's recipient order.
    QStringList offered_;
    bool filling_ = false;

    QListWidget* groupList_ = nullptr;     // lstGruppen
    QLineEdit* nameBox_ = nullptr;         // txtGruppenname
    QListWidget* memberList_ = nullptr;    // lstMitglieder
    QPushButton* newButton_ = nullptr;     // cmdNeu
    QPushButton* deleteButton_ = nullptr;  // cmdLöschen
    QPushButton* okButton_ = nullptr;      // cmdOK
    QPushButton* cancelButton_ = nullptr;  // cmdAbbrechen
    QPushButton* helpButton_ = nullptr;    // cmdHilfe
};

}  // namespace rufblitz
