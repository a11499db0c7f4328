// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <array>
#include <memory>

#include "transmission/callplan.h"

class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTimer;

namespace rufblitz {

class Announcer;
struct ProgramState;
class SerialPort;
class RadioWaves;

// The transmission window frmSenden: it shows running calls. Application modal, shown with
// show() (never exec(): the calls run on the program's one event loop), it starts its calls
// (one page, a re-registration, or a group's pages one after the other) as soon as it is on the
// screen, shows each step in its status line and the radio waves while a modem dialogue runs,
// offers cancel, and closes itself (finished) when the last call has ended. Esc, Enter and a
// close request from the window manager press its cancel button while a call runs.
class FrmSenden : public QDialog {
    Q_OBJECT
  public:
    static constexpr int RingCount = 6;

    FrmSenden(ProgramState& state, CallRequest request, QWidget* parent = nullptr);
    FrmSenden(ProgramState& state, QList<PlannedCall> calls, QWidget* parent = nullptr);
    ~FrmSenden() override;

    // The ring of the radio-wave animation that is drawn: 0 (innermost) to 5, or -1 for none.
    int VisibleRing() const;
    // Where the animation goes on: the ring index, 0 when the program starts, kept from one
    // window to the next for the whole run.
    static int AnimationRing() { return animationRing_; }
    static void SetAnimationRing(int ring) { animationRing_ = ring; }
    // How each call ended, once the window has closed.
    QList<PlannedOutcome> Outcomes() const { return outcomes_; }
    // Whether its calls have not ended yet (the window stays until they have).
    bool CallsRunning() const { return !callEnded_; }
    // The program is asked to end: the call that runs stops now (CallPlan::Stop), no further
    // call starts, and the window closes as soon as the line is hung up.
    void StopNow();
    // The calls it runs.
    const CallPlan& Plan() const { return *plan_; }

  signals:
    // The status line's text as it changes.
    void StatusChanged(const QString& status);

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void StartCall();
    void CallsEnded(const QList<PlannedOutcome>& outcomes);
    void AnnounceStatus(const QString& status);
    void Cancel();
    void AnimationStep();
    void ShowRing(int ring, bool shown);
    void CloseWindow();

    ProgramState& state_;
    QList<PlannedCall> calls_;
    std::unique_ptr<SerialPort> port_;
    std::unique_ptr<CallPlan> plan_;
    QList<PlannedOutcome> outcomes_;

    QGroupBox* dragFrame_ = nullptr;    // Frame3D1
    QFrame* animationPanel_ = nullptr;  // Panel3D1
    RadioWaves* waves_ = nullptr;
    QPushButton* cancelButton_ = nullptr;  // cmdAbbrechen
    QLineEdit* statusLine_ = nullptr;      // txtStatus
    Announcer* announcer_ = nullptr;
    QTimer* animationTimer_ = nullptr;  // Zeit1
    QTimer* startTimer_ = nullptr;      // Zeit2

    std::array<bool, RingCount> rings_{};
    static int animationRing_;
    bool started_ = false;
    bool callEnded_ = false;
    bool cancelled_ = false;
    bool stopped_ = false;
    bool countingDown_ = false;  // the status line shows the redial countdown
};

}  // namespace rufblitz
