#pragma once

#include <QDialog>
#include <array>
#include <memory>

#include "transmission/callsequence.h"

class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTimer;

namespace rufblitz {

struct ProgramState;
class SerialPort;
class RadioWaves;

// The transmission window frmSenden: it shows a running call. Shown modally (exec()), it starts
// `request` as soon as it is on the screen, shows each step in its status line and the radio
// waves while the modem dialogue runs, offers cancel, and closes itself when the call has ended.
class FrmSenden : public QDialog {
    Q_OBJECT
  public:
    static constexpr int RingCount = 6;

    FrmSenden(ProgramState& state, CallRequest request, QWidget* parent = nullptr);
    ~FrmSenden() override;

    // The ring of the radio-wave animation that is drawn: 0 (innermost) to 5, or -1 for none.
    int VisibleRing() const;
    // How the call ended, once the window has closed.
    CallResult Result() const { return result_; }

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
    void CloseWindow();

    ProgramState& state_;
    CallRequest request_;
    std::unique_ptr<SerialPort> port_;
    std::unique_ptr<CallSequence> call_;
    CallResult result_;

    QGroupBox* dragFrame_ = nullptr;    // Frame3D1
    QFrame* animationPanel_ = nullptr;  // Panel3D1
    RadioWaves* waves_ = nullptr;
    QPushButton* cancelButton_ = nullptr;  // cmdAbbrechen
    QLineEdit* statusLine_ = nullptr;      // txtStatus
    QTimer* animationTimer_ = nullptr;     // Zeit1
    QTimer* startTimer_ = nullptr;         // Zeit2

    std::array<bool, RingCount> rings_{};
    bool started_ = false;
    bool callEnded_ = false;
};

}  // namespace rufblitz
