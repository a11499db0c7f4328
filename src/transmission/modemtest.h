// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

namespace rufblitz {

class Clock;
struct Settings;
class SerialPort;
class WakeUp;

enum class ModemTestOutcome {
    Ready,               // the modem answered AT with OK
    SettingsIncomplete,  // no port, or line settings the port does not take
    DeviceMissing,
    DeviceInUse,
    NotPermitted,
    OpenFailed,  // the device exists but is no serial port we can use
    Silent,      // nothing came back
    NoOk,        // something came back, but not OK
    Vanished,    // the device went away during the test
    Cancelled,
};

struct ModemTestResult {
    ModemTestOutcome Outcome = ModemTestOutcome::Cancelled;
    // What the modem said to ATI, its echo and OK left out; "" when it said nothing useful.
    QString Identification;
    // What the user is told: what is wrong and what to do about it, or that all is well.
    QString Diagnosis;
};

// Tries the modem on the port with the line settings of `line` (Port and its device, Baudrate,
// Datenbits, Paritaet, Stopbits, Handshake; the rest is not used): "AT", then "ATI", each waiting
// for OK for at most ReplyLimitMs. It never dials. Start returns at once; the test runs on the
// event loop, woken by the port's bytes and a wake-up of the clock, and ends with Finished, the
// port closed again.
class ModemTest final : public QObject {
    Q_OBJECT
  public:
    static constexpr int ReplyLimitMs = 3000;

    ModemTest(Clock& clock, SerialPort& port, QObject* parent = nullptr);
    ~ModemTest() override;

    // `device` is the path the port stands for, as the messages name it. Nothing happens while
    // a test runs; Finished follows from the event loop, also for a test that cannot begin.
    void Start(const Settings& line, const QString& device);
    bool IsRunning() const { return running_; }
    // Stops the test at once; it then ends as Cancelled.
    void Cancel();

    // The exchange so far, for showing: each command as "> AT", then what came back line by
    // line, control characters as <0D>-style codes.
    QString Dialogue() const;

  signals:
    void DialogueChanged(const QString& dialogue);
    void Finished(const rufblitz::ModemTestResult& result);

  private:
    enum class Reply { Ok, Error, Other, None, Vanished, Cancelled };

    bool ConfigurePort(const Settings& line);
    void Exchange(const QString& command);
    // Reads what came and decides the exchange; sleeps again when it cannot yet.
    void Look();
    void Answered(Reply reply);
    void Take(const QString& text);
    void EndLine();
    void Show(const QString& text);
    void Finish(ModemTestOutcome outcome, const QString& diagnosis,
                const QString& identification = QString());

    SerialPort& port_;
    Clock& clock_;
    std::unique_ptr<WakeUp> wakeUp_;
    QString device_;
    QString command_;  // the exchange under way: "AT" or "ATI"
    qint64 deadlineMs_ = 0;
    bool running_ = false;
    bool exchanging_ = false;
    bool cancelled_ = false;
    QString shown_;
    bool shownCut_ = false;
    // The exchange under way: the line being received and the complete ones.
    QString line_;
    QStringList lines_;
    bool received_ = false;
    bool sawOk_ = false;
    bool sawError_ = false;
};

// The German text that tells the user how to get the right to use `device`: the dialout group
// and the command that puts `userName` into it.
QString NotPermittedText(const QString& device, const QString& userName);
// The name of the user running the program; "" when it cannot be found.
QString CurrentUserName();

}  // namespace rufblitz
