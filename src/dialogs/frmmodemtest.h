// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <memory>

#include "storage/settings.h"
#include "transmission/modemtest.h"

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace rufblitz {

class Announcer;
struct ProgramState;
class SerialPort;

// The window frmModemtest, shown application modal by the settings dialog (with show(): the
// test runs on the program's event loop): it tries the modem with the line settings `line` as
// soon as it is on the screen, shows the modem's replies (read-only, to copy) and then what they
// mean. While the test runs, Esc and a close request stop it and close the window once it has
// stopped; its button only stops it.
class FrmModemtest : public QDialog {
    Q_OBJECT
  public:
    FrmModemtest(ProgramState& state, const Settings& line, const QString& device,
                 QWidget* parent = nullptr);
    ~FrmModemtest() override;

    bool IsRunning() const { return running_; }
    const ModemTestResult& Result() const { return result_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    // Puts `text` under the dialogue, which then takes the room the text leaves.
    void ShowDiagnosis(const QString& text);
    void StartTest();
    void TestEnded(const ModemTestResult& result);
    void StopAndClose();
    void CloseOrCancel();
    void ShowHelp();

    ProgramState& state_;
    Settings line_;
    QString device_;
    std::unique_ptr<SerialPort> port_;
    std::unique_ptr<ModemTest> test_;
    ModemTestResult result_;

    QGroupBox* frame_ = nullptr;             // fraModemtest
    QLabel* deviceLabel_ = nullptr;          // lblGerät
    QPlainTextEdit* dialogueBox_ = nullptr;  // txtDialog
    QLabel* diagnosisLabel_ = nullptr;       // lblErgebnis
    QPushButton* closeButton_ = nullptr;     // cmdSchließen
    QPushButton* helpButton_ = nullptr;      // cmdHilfe
    QTimer* startTimer_ = nullptr;
    Announcer* announcer_ = nullptr;

    // The window's height and what depends on it before a long diagnosis makes it taller.
    int windowHeight_ = 0;
    int frameHeight_ = 0;
    int buttonTop_ = 0;

    bool started_ = false;
    bool running_ = false;
    bool closeWhenDone_ = false;
};

}  // namespace rufblitz
