#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace rufblitz {

struct ProgramState;

// The icon dialog frmGruppe: places a launcher for the recipient chosen in the main window.
class FrmGruppe : public QDialog {
    Q_OBJECT
  public:
    FrmGruppe(ProgramState& state, QWidget* parent = nullptr);
    ~FrmGruppe() override;

  private:
    void PlaceIcon();

    ProgramState& state_;
    QComboBox* groupList_ = nullptr;       // cboGruppen
    QPlainTextEdit* replyBox_ = nullptr;   // Text1
    QPushButton* okButton_ = nullptr;      // cmdOK
    QPushButton* cancelButton_ = nullptr;  // cmdAbbrechen
};

// What the icon of `recipientName` runs and what it is called, for a program in
// `programDirectory`: "<directory>/rufblitz /<name>" and "Rufblitz-  <name>", the name without
// trailing blanks. The name form of the command line reads the name back from "/<name>".
QString ItemCommandLine(const QString& programDirectory, const QString& recipientName);
QString ItemTitle(const QString& recipientName);

}  // namespace rufblitz
