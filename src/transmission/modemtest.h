#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace rufblitz {

struct ProgramState;
struct Settings;
class SerialPort;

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

// Tries the modem on the port with the line settings of `line` (Port, Baudrate, Datenbits,
// Paritaet, Stopbits, Handshake; the rest is not used): "AT", then "ATI", each waiting for OK
// for at most ReplyLimitMs. It never dials. While it waits it lets the event loop run
// (state.pump) as the call does, so its window stays alive and the user can cancel; the port is
// closed again when Run returns. Port, clock and pump come from outside.
class ModemTest final : public QObject {
    Q_OBJECT
  public:
    static constexpr int ReplyLimitMs = 3000;

    ModemTest(ProgramState& state, SerialPort& port, QObject* parent = nullptr);
    ~ModemTest() override;

    // `device` is the path the port stands for, as the messages name it.
    ModemTestResult Run(const Settings& line, const QString& device);
    // Stops the test at once; Run then returns Cancelled.
    void Cancel();

    // The exchange so far, for showing: each command as "> AT", then what came back line by
    // line, control characters as <0D>-style codes.
    QString Dialogue() const;

  signals:
    void DialogueChanged(const QString& dialogue);

  private:
    enum class Reply { Ok, Error, Other, None, Vanished, Cancelled };

    bool ConfigurePort(const Settings& line);
    Reply Exchange(const QString& command);
    void Take(const QString& text);
    void EndLine();
    void Show(const QString& text);
    ModemTestResult Finish(ModemTestOutcome outcome, const QString& diagnosis);

    ProgramState& state_;
    SerialPort& port_;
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
