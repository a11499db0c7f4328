// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace rufblitz {

struct ProgramState;

// The recipient book frmEmpfänger, shown modally by the main window.
class FrmEmpfaenger : public QDialog {
    Q_OBJECT
  public:
    FrmEmpfaenger(ProgramState& state, QWidget* parent = nullptr);
    ~FrmEmpfaenger() override;

    void done(int result) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    enum class Mode { Browse, Change, New };

    void SetMode(Mode mode);
    void LeaveEdit();
    void Reset();
    void FillList();
    void ShowChosen(int index);
    int ChosenSlot() const;

    void Change();
    void New();
    void SaveChange();
    void SaveNew();
    void Delete();
    bool FieldsPass();

    // The name box takes `length` characters, but never fewer than typing may enter.
    void AllowNameLength(int length);

    ProgramState& state_;
    Mode mode_ = Mode::Browse;

    QLabel* nameLabel_ = nullptr;              // lblName
    QFrame* listPanel_ = nullptr;              // pnlNamecbo
    QComboBox* nameList_ = nullptr;            // cboName
    QFrame* namePanel_ = nullptr;              // pnlnametxt
    QLineEdit* nameBox_ = nullptr;             // txtName
    QFrame* numberPanel_ = nullptr;            // pnlEmpfänger
    QLineEdit* numberBox_ = nullptr;           // txtEmpfängernummer
    QFrame* messagePanel_ = nullptr;           // pnlNachricht
    QLineEdit* messageBox_ = nullptr;          // txtNachricht
    QPushButton* newButton_ = nullptr;         // cmdNEU
    QPushButton* saveNewButton_ = nullptr;     // cmdNeu_speichern
    QPushButton* saveChangeButton_ = nullptr;  // cmdändernspeichern
    QPushButton* changeButton_ = nullptr;      // cmdÄndern
    QPushButton* abandonButton_ = nullptr;     // cmdNeu_Abbrechen
    QPushButton* deleteButton_ = nullptr;      // cmdLöschen
    QPushButton* closeButton_ = nullptr;       // cmdAbbrechen
    QPushButton* helpButton_ = nullptr;        // cmdHilfe
};

}  // namespace rufblitz
