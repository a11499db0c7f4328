// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/serialport.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QSerialPort>
#include <algorithm>
#include <array>

#include "platform/cp1252.h"
#include "platform/seriallock.h"

namespace rufblitz {

namespace {

// What the port keeps of unread input; a device that floods us stalls at this size instead of
// growing the program's memory.
constexpr qint64 ReadBufferBytes = qint64{64} * 1024;

// How long closing waits for what was written to leave the port. The longest command the
// program writes (about 40 characters) needs 0.2 s on the line at the default 2400 baud, 1.3 s
// at 300; on top of its time on the line, a modem that holds the line by flow control (CTS
// low, XOFF) gets one second to let it go. Past that the line counts as blocked and what is
// left is dropped: a closing port must not hang the program. The line time is capped so that
// even a slow line with much pending closes within a few seconds.
constexpr qint64 FlowHoldMs = 1000;
constexpr qint64 MaxLineTimeMs = 4000;
// How often the kernel's output queue is looked at while it drains.
constexpr int DrainPollMs = 2;

QSerialPort::Parity ToQtParity(SerialParity parity) {
    switch (parity) {
        case SerialParity::Odd:
            return QSerialPort::OddParity;
        case SerialParity::Even:
            return QSerialPort::EvenParity;
        case SerialParity::Mark:
            return QSerialPort::MarkParity;
        case SerialParity::Space:
            return QSerialPort::SpaceParity;
        case SerialParity::None:
            break;
    }
    return QSerialPort::NoParity;
}

bool HungUp(int fd) {
    pollfd p{fd, POLLIN | POLLOUT, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// Bytes the kernel still holds for the line; 0 when it cannot say.
int KernelOutputQueue(int fd) {
    int queued = 0;
    return ::ioctl(fd, TIOCOUTQ, &queued) == 0 ? queued : 0;
}

// False while a UART's transmitter still shifts out its last characters; drivers that cannot
// tell (USB adapters, pseudo-terminals) count as empty, their queue above covers them.
bool TransmitterEmpty(int fd) {
    unsigned int lsr = 0;
    return ::ioctl(fd, TIOCSERGETLSR, &lsr) != 0 || (lsr & TIOCSER_TEMT) != 0;
}

void Sleep(int ms) {
    ::poll(nullptr, 0, ms);
}

qint64 LineTimeMs(const PortConfig& s, qint64 bytes) {
    // Start bit, data bits, parity and up to two stop bits for every character.
    const qint64 bitsPerChar = 1 + s.DataBits + (s.Parity == SerialParity::None ? 0 : 1) + 2;
    return std::min(MaxLineTimeMs, bytes * bitsPerChar * 1000 / s.BaudRate + 1);
}

// Adds HUPCL to what the device has: its last close then drops DTR, which hangs up a modem set
// to follow DTR (&D2). QSerialPort never touches that flag, so Qt's own settings stay.
void HangUpOnClose(int fd) {
    termios tio;
    if (::tcgetattr(fd, &tio) == 0 && (tio.c_cflag & HUPCL) == 0) {
        tio.c_cflag |= HUPCL;
        ::tcsetattr(fd, TCSANOW, &tio);
    }
}

// What `device` is when it exists and its kind alone shows it is no serial port (a device is
// told only by opening it); "" otherwise.
QString NotSerialKind(const QString& device) {
    struct stat st {};
    if (::stat(QFile::encodeName(device).constData(), &st) != 0 || S_ISCHR(st.st_mode)) {
        return QString();
    }
    if (S_ISREG(st.st_mode)) {
        return QStringLiteral("eine gewöhnliche Datei");
    }
    if (S_ISDIR(st.st_mode)) {
        return QStringLiteral("ein Verzeichnis");
    }
    return QStringLiteral("ein Gerät anderer Art");
}

QString NotSerialText(const QString& device, const QString& kind) {
    return QStringLiteral("%1 ist kein serieller Anschluß, sondern %2.").arg(device, kind);
}

// Only asked after QSerialPort's open failed: opening the device once more has no effect that
// opening it then did not have.
bool IsTerminal(const QString& device) {
    const int fd =
        ::open(QFile::encodeName(device).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return true;  // cannot tell; counted as a failure of its own
    }
    const bool terminal = ::isatty(fd) == 1;
    ::close(fd);
    return terminal;
}

}  // namespace

QString LineText(const PortConfig& config) {
    static constexpr char Letters[] = {'N', 'O', 'E', 'M', 'S'};
    static const QString Stops[] = {QStringLiteral("1"), QStringLiteral("1.5"),
                                    QStringLiteral("2")};
    return QStringLiteral("%1,%2,%3,%4")
        .arg(config.BaudRate)
        .arg(QLatin1Char(Letters[int(config.Parity)]))
        .arg(config.DataBits)
        .arg(Stops[int(config.StopBits)]);
}

bool UsesRts(FlowControl flow) {
    return flow == FlowControl::RtsCts || flow == FlowControl::RtsCtsAndXonXoff;
}

QtSerialPort::QtSerialPort() = default;

QtSerialPort::~QtSerialPort() {
    Close();
}

void QtSerialPort::Configure(const PortConfig& config) {
    // The device takes effect at the next Open, as it is chosen there.
    config_ = config;
    Apply();
    ApplyLines();
}

void QtSerialPort::SetReadAll() {
    // ReadAll always hands over everything there is; nothing to switch.
}

OpenResult QtSerialPort::Open() {
    Close();
    lastFailure_ = OpenFailure::None;
    lastDetail_.clear();
    const QString device = config_.Device;
    if (const QString kind = NotSerialKind(device); !kind.isEmpty()) {
        return Fail(OpenFailure::NotSerial, NotSerialText(device, kind));
    }
    port_ = std::make_unique<QSerialPort>();
    port_->setPortName(device);
    port_->setReadBufferSize(ReadBufferBytes);
    QObject::connect(port_.get(), &QSerialPort::errorOccurred, port_.get(),
                     [this](QSerialPort::SerialPortError error) { OnError(error); });
    // Queued: whoever hears of the bytes may close the port, which must not happen inside one of
    // QSerialPort's own signals.
    QObject::connect(port_.get(), &QSerialPort::readyRead, this, &SerialPort::ReadyRead,
                     Qt::QueuedConnection);
    Apply();
    if (!port_->open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError error = port_->error();
        port_.reset();
        const OpenFailure failure = FailureFor(error, device);
        if (failure == OpenFailure::NotSerial) {
            return Fail(failure, NotSerialText(device, QStringLiteral("ein Gerät anderer Art")));
        }
        if (failure == OpenFailure::InUse) {
            const std::optional<SerialLock> lock = FindSerialLock(device);
            return Fail(failure, lock ? SerialLockText(*lock) : QString());
        }
        return Fail(failure, QString());
    }
    // Also when the program ends without closing the port: the kernel's close then hangs up.
    HangUpOnClose(port_->handle());
    ApplyLines();
    return OpenResult::Opened;
}

OpenResult QtSerialPort::Fail(OpenFailure failure, const QString& detail) {
    lastFailure_ = failure;
    lastDetail_ = detail;
    // Missing, no serial port, in use or not ours: the device is not there for us, as opposed to
    // a failure.
    return failure == OpenFailure::Other ? OpenResult::Failed : OpenResult::DeviceUnavailable;
}

OpenFailure QtSerialPort::FailureFor(int error, const QString& device) {
    switch (error) {
        case QSerialPort::DeviceNotFoundError:
            return OpenFailure::Missing;
        case QSerialPort::UnsupportedOperationError:
            // What QSerialPort says when the device takes no terminal settings (ENOTTY), and
            // also of a terminal that refuses one of them.
            return IsTerminal(device) ? OpenFailure::Other : OpenFailure::NotSerial;
        case QSerialPort::PermissionError: {
            // QSerialPort says the same for a lock another program holds, a device opened
            // exclusively and one we may not open at all; only the last is about permissions.
            if (::access(QFile::encodeName(device).constData(), R_OK | W_OK) == 0) {
                return OpenFailure::InUse;
            }
            if (errno == ENOENT) {
                return OpenFailure::Missing;
            }
            return errno == EACCES || errno == EPERM ? OpenFailure::NotPermitted
                                                     : OpenFailure::InUse;
        }
        default:
            return OpenFailure::Other;
    }
}

void QtSerialPort::Close() {
    if (!port_) {
        return;
    }
    if (port_->isOpen()) {
        // The last command may still sit in QSerialPort's buffer (it sends from the event loop)
        // or in the kernel's queue; closing would drop it, and restoring the device's settings
        // on close would garble what the UART still sends.
        if (!HungUp(port_->handle()) && !Drain() && port_->isOpen()) {
            // Blocked: discard the rest, or the kernel's own close waits for it (30 s on a UART).
            ::tcflush(port_->handle(), TCOFLUSH);
        }
        // QSerialPort puts back the settings the device had before it closes; when those lack
        // HUPCL its close would leave DTR up. So the last close is ours, on a descriptor of our
        // own: the old settings plus HUPCL.
        const int last = port_->isOpen() ? ::fcntl(port_->handle(), F_DUPFD_CLOEXEC, 0) : -1;
        if (port_->isOpen()) {
            port_->close();
        }
        if (last >= 0) {
            HangUpOnClose(last);
            ::close(last);
        }
    }
    port_.reset();
}

bool QtSerialPort::Drain() {
    const int fd = port_->handle();
    const qint64 pending = port_->bytesToWrite() + KernelOutputQueue(fd);
    if (pending == 0 && TransmitterEmpty(fd)) {
        return true;
    }
    const QDeadlineTimer deadline(FlowHoldMs + LineTimeMs(config_, pending));
    while (port_->bytesToWrite() > 0) {
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, int(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            return false;
        }
        // Hands one piece to the kernel; an error that means the device vanished closes it.
        if (!port_->flush() || !port_->isOpen()) {
            return false;
        }
    }
    while (KernelOutputQueue(fd) > 0 || !TransmitterEmpty(fd)) {
        if (deadline.hasExpired() || HungUp(fd)) {
            return false;
        }
        Sleep(DrainPollMs);
    }
    return true;
}

bool QtSerialPort::IsOpen() const {
    return port_ && port_->isOpen();
}

void QtSerialPort::Write(const QString& text) {
    if (!IsOpen()) {
        return;
    }
    // QSerialPort sends from the event loop; the program's wait loops keep that running.
    port_->write(EncodeCp1252(text));
}

QString QtSerialPort::ReadAll() {
    if (!IsOpen()) {
        return QString();
    }
    return DecodeCp1252(port_->readAll());
}

void QtSerialPort::Apply() {
    if (!port_) {
        return;
    }
    port_->setBaudRate(config_.BaudRate);
    port_->setDataBits(static_cast<QSerialPort::DataBits>(config_.DataBits));
    port_->setParity(ToQtParity(config_.Parity));
    // Linux has no 1.5 stop bits to ask for. With two stop bits set a UART sends 1.5 when the
    // word has 5 data bits, the only width 1.5 is meant for.
    port_->setStopBits(config_.StopBits == SerialStopBits::One ? QSerialPort::OneStop
                                                               : QSerialPort::TwoStop);
    switch (config_.Flow) {
        case FlowControl::XonXoff:
            port_->setFlowControl(QSerialPort::SoftwareControl);
            break;
        case FlowControl::RtsCts:
        case FlowControl::RtsCtsAndXonXoff:
            port_->setFlowControl(QSerialPort::HardwareControl);
            break;
        case FlowControl::None:
            port_->setFlowControl(QSerialPort::NoFlowControl);
            break;
    }
}

void QtSerialPort::ApplyLines() {
    if (!IsOpen()) {
        return;
    }
    if (config_.Flow == FlowControl::RtsCtsAndXonXoff) {
        // QSerialPort knows no combined mode: add XON/XOFF to the hardware handshake by hand.
        // It clears these flags whenever it sets the flow control, so Apply is followed by this.
        termios tio;
        if (::tcgetattr(port_->handle(), &tio) == 0) {
            tio.c_iflag |= IXON | IXOFF;
            ::tcsetattr(port_->handle(), TCSANOW, &tio);
        }
    }
    // A pseudo-terminal has no modem lines and the ioctl fails; under hardware handshake the
    // driver owns RTS. Neither is worth an error, so none is kept.
    port_->setRequestToSend(UsesRts(config_.Flow));
    port_->clearError();
}

void QtSerialPort::OnError(int error) {
    if (!port_->isOpen()) {
        return;
    }
    // A hung-up terminal reads as end of file, which QSerialPort reports as a read error with
    // whatever errno was left, and its notifier then fires for ever; so a read or write error
    // counts as vanished when the descriptor says it was hung up.
    const bool gone = error == QSerialPort::ResourceError ||
                      ((error == QSerialPort::ReadError || error == QSerialPort::WriteError) &&
                       HungUp(port_->handle()));
    if (gone) {
        // Unplugged, or the other end of a pty closed. Closing stops the notifier; the object
        // itself goes at Close or Open, as we may be inside one of its own signals here.
        port_->close();
        QMetaObject::invokeMethod(this, &SerialPort::Vanished, Qt::QueuedConnection);
    }
}

}  // namespace rufblitz

// In this object rather than in one with every class's: what links a part gets only that part.
#include "moc_serialport.cpp"
