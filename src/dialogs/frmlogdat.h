// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

#include "storage/log.h"

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace rufblitz {

struct ProgramState;
class FrmModemdialog;

// The log viewer frmLogDat. Not modal: the main window shows it with show() and keeps a pointer
// to bring it forward when it is asked for again; it deletes itself when closed.
class FrmLogDat : public QDialog {
    Q_OBJECT
  public:
    FrmLogDat(ProgramState& state, QWidget* parent = nullptr);
    ~FrmLogDat() override;

    void done(int result) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void FillGrid();
    void AddRow(const LogRecord& record);
    LogRecord RowRecord(int row) const;
    QList<LogRecord> GridRecords() const;
    int SelectedRow() const;
    void SelectNewest();
    void ShowSelectedMessage();
    int MergeAppended(int selectedRow);

    void DeleteEntry();
    // Once the user has said yes: the entry in row `row` goes from the grid and the file.
    void DeleteRow(int row);
    void DeleteAll();
    void ShowModemDialogue();
    void ShowEditMenu();
    void RestoreEditMenu();

    ProgramState& state_;
    // What the file held when the grid last matched it: appends are found against this.
    QList<LogRecord> loaded_;

    QTableWidget* grid_ = nullptr;              // grd
    QLineEdit* messageBox_ = nullptr;           // txtText
    QPushButton* deleteEntryButton_ = nullptr;  // cmdEintragLöschen
    QPushButton* deleteLogButton_ = nullptr;    // cmdLöschen
    QPushButton* closeButton_ = nullptr;        // cmdAbbrechen
    QPushButton* helpButton_ = nullptr;         // cmdHilfe
    QPushButton* modemDialogButton_ = nullptr;  // cmdModemdialog
    QPointer<FrmModemdialog> modemDialog_;
};

}  // namespace rufblitz
