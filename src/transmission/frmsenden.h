#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <array>
#include <memory>
#include <utility>

class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTimer;

namespace rufblitz {

struct ProgramState;
class SerialPort;
class RadioWaves;

// What the re-registration dialog offers the transmission window: the texts of its three boxes.
class ReRegistrationInputs {
  public:
    virtual ~ReRegistrationInputs() = default;
    virtual QString OwnNumberText() const = 0;   // txtSCALLNummer
    virtual QString PasswordText() const = 0;    // txtLegitimation
    virtual QString PostalCodeText() const = 0;  // txtPLZ
};

// The transmission window frmSenden. Shown modally (exec()), it starts the call by itself, runs
// the page sequence (inputs from state.Main) or, when state.ReRegistrationMode is set, the
// re-registration sequence (inputs from `reRegistration`), logs the attempt and closes itself.
class FrmSenden : public QDialog {
    Q_OBJECT
  public:
    FrmSenden(ProgramState& state, QWidget* parent = nullptr,
              const ReRegistrationInputs* reRegistration = nullptr);
    ~FrmSenden() override;

    // The ring of the radio-wave animation that is drawn: 0 (innermost) to 5, or -1 for none.
    int VisibleRing() const;

    // While the call runs, every way of closing the window only asks the call to stop.
    void done(int result) override;
    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void StartCall();
    void Cancel();
    void AnimationStep();
    void ShowRing(int ring, bool shown);

    bool ConfigurePort();
    bool OpenPort();
    // False, after telling the user, when one of the (description, text) pairs that become part
    // of a modem command holds a control character.
    bool CommandTextsAreClean(const QList<std::pair<QString, QString>>& texts);
    // Shows `status`, sends `command` and waits for the modem's OK; a failed step ends the call.
    bool RunStep(const QString& status, const QString& command, int limitSeconds);
    void FailCall();
    void Pause(double seconds);
    void WaitForPrompt(int configuredSeconds);
    // The steps both sequences begin with, up to the log-in by touch tone; false once one fails.
    bool DialAndLogIn(const QString& networkNumber, const QString& number, int promptSeconds);
    void RunPageSequence();
    void RunReRegistrationSequence();
    void Succeed();
    void CloseWindow();

    ProgramState& state_;
    const ReRegistrationInputs* reRegistration_;
    std::unique_ptr<SerialPort> port_;

    QGroupBox* frame3D1_ = nullptr;
    QFrame* panel3D1_ = nullptr;
    RadioWaves* waves_ = nullptr;
    QPushButton* cmdAbbrechen_ = nullptr;
    QLineEdit* txtStatus_ = nullptr;
    QTimer* zeit1_ = nullptr;
    QTimer* zeit2_ = nullptr;

    std::array<bool, 6> rings_{};
    bool started_ = false;
    bool callEnded_ = false;
    bool notLogged_ = false;  // the attempt's record could not be written
};

}  // namespace rufblitz
