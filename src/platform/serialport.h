// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class QSerialPort;

namespace rufblitz {

enum class SerialParity { None, Odd, Even, Mark, Space };
enum class SerialStopBits { One, OneAndHalf, Two };
// The handshakes the settings offer; RTS/CTS in either of its two forms turns the RTS line on.
enum class FlowControl { None, XonXoff, RtsCts, RtsCtsAndXonXoff };

// The standard rates a port takes, as a serial-port control knows them.
inline constexpr int BaudRates[] = {110,   300,   600,   1200,  2400,  4800,   9600,   14400,
                                    19200, 28800, 38400, 56000, 57600, 115200, 128000, 256000};

// How a port is opened: its device and its line. Built from the settings (PortConfigFor), so that
// every value here is one the port can take.
struct PortConfig {
    int ComPort = 2;  // the number the settings call it by, as "COM2"
    QString Device;   // what COM2 stands for on this machine: /dev/ttyS1, /dev/ttyUSB0, ...
    int BaudRate = 2400;
    SerialParity Parity = SerialParity::None;
    int DataBits = 8;
    SerialStopBits StopBits = SerialStopBits::One;
    FlowControl Flow = FlowControl::None;

    bool operator==(const PortConfig&) const = default;
};

// The line as a serial-port control's settings string names it: "2400,N,8,1".
QString LineText(const PortConfig& config);
// Whether the flow control needs the RTS line.
bool UsesRts(FlowControl flow);

enum class OpenResult {
    Opened,
    DeviceUnavailable,  // the device does not exist, is no serial port, is in use or forbidden
    Failed,             // anything else; the call goes on and the modem simply never answers
};

// Why the last Open did not open the port, finer than OpenResult, so that the user can be told
// what to do about it.
enum class OpenFailure {
    None,          // it opened, or the port cannot tell
    Missing,       // no such device (not plugged in, or a wrong path)
    InUse,         // another program has it (a lock file, or the device is exclusive)
    NotPermitted,  // the device's permissions keep us out (not in its group)
    NotSerial,     // a regular file, a directory, a device that is no terminal (/dev/null)
    Other,         // anything else
};

// What the call needs of a serial port. Reads and writes never throw and never report: a failing
// operation on a closed or broken port just does nothing. What comes in is announced by
// ReadyRead, from the event loop, never from inside a call of ours.
class SerialPort : public QObject {
    Q_OBJECT
  public:
    explicit SerialPort(QObject* parent = nullptr) : QObject(parent) {}
    ~SerialPort() override = default;

    // The device and the line to use: from the next Open on, and the line at once while open.
    virtual void Configure(const PortConfig& config) = 0;
    // A read returns everything received so far.
    virtual void SetReadAll() = 0;

    virtual OpenResult Open() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // After an Open that failed: why.
    virtual OpenFailure LastOpenFailure() const { return OpenFailure::None; }
    // After an Open that failed, what the user can be told beyond that, in German sentences:
    // what the device is instead of a serial port, or which lock file holds it and whether its
    // process still runs. "" when there is nothing more to say.
    virtual QString LastOpenDetail() const { return QString(); }

    // Sends the text as given (Windows-1252).
    virtual void Write(const QString& text) = 0;
    // Everything received since the last read, removed from the port (Windows-1252 decoded).
    virtual QString ReadAll() = 0;

  signals:
    // Bytes came: ReadAll has them.
    void ReadyRead();
    // The device went away (unplugged, the other end of a pseudo-terminal closed); the port is
    // closed.
    void Vanished();
};

// The real port: QSerialPort on the configured device. Modem-line operations that a pseudo-terminal
// does not support fail silently. A port whose device vanishes is closed. Closing (Close, Open
// again, the destructor) first sends everything written, unless the line stays blocked past a short
// bound. The port is opened with HUPCL, so that its close drops DTR and a modem set to follow DTR
// (&D2) hangs up even when the program ends in the middle of a call. A device that is no serial
// port is refused before it is opened where its kind tells it (a file, a directory), otherwise
// when it turns out to be no terminal; nothing is ever written to it.
class QtSerialPort final : public SerialPort {
  public:
    QtSerialPort();
    ~QtSerialPort() override;

    void Configure(const PortConfig& config) override;
    void SetReadAll() override;
    OpenResult Open() override;
    void Close() override;
    bool IsOpen() const override;
    OpenFailure LastOpenFailure() const override { return lastFailure_; }
    QString LastOpenDetail() const override { return lastDetail_; }
    void Write(const QString& text) override;
    QString ReadAll() override;

  private:
    // Line parameters and flow control; QSerialPort keeps them until open when closed.
    void Apply();
    // What needs the open descriptor: the combined handshake and the RTS line.
    void ApplyLines();
    void OnError(int error);
    // Sorts out what QSerialPort's open error `error` meant for `device`.
    static OpenFailure FailureFor(int error, const QString& device);
    // Keeps why the last Open failed; the result that Open returns for it.
    OpenResult Fail(OpenFailure failure, const QString& detail);
    // Sends what was written and waits until the line has taken it, within a short bound;
    // false when the line stays blocked or the device vanishes meanwhile.
    bool Drain();

    PortConfig config_;
    OpenFailure lastFailure_ = OpenFailure::None;
    QString lastDetail_;
    std::unique_ptr<QSerialPort> port_;  // set from Open until Close
};

}  // namespace rufblitz
