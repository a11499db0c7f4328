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
    void AbandonEdit();
    void Delete();
    void ShowHelp();
    bool FieldsPass();

    // The name box takes `length` characters, but never fewer than typing may enter.
    void AllowNameLength(int length);
    bool FilterNameKey(QKeyEvent* key);
    bool FilterMessageKey(QKeyEvent* key);
    void ShowEditMenu();

    ProgramState& state_;
    Mode mode_ = Mode::Browse;

    QLabel* lblName_ = nullptr;
    QFrame* pnlNamecbo_ = nullptr;
    QComboBox* cboName_ = nullptr;
    QFrame* pnlnametxt_ = nullptr;
    QLineEdit* txtName_ = nullptr;
    QFrame* pnlEmpfaenger_ = nullptr;
    QLineEdit* txtEmpfaengernummer_ = nullptr;
    QFrame* pnlNachricht_ = nullptr;
    QLineEdit* txtNachricht_ = nullptr;
    QLineEdit* txtDatensatznummer_ = nullptr;
    QPushButton* cmdNEU_ = nullptr;
    QPushButton* cmdNeu_speichern_ = nullptr;
    QPushButton* cmdaendernspeichern_ = nullptr;
    QPushButton* cmdAendern_ = nullptr;
    QPushButton* cmdNeu_Abbrechen_ = nullptr;
    QPushButton* cmdLoeschen_ = nullptr;
    QPushButton* cmdAbbrechen_ = nullptr;
    QPushButton* cmdHilfe_ = nullptr;
};

}  // namespace rufblitz
