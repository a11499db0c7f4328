// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <functional>
#include <thread>

#include "platform/cp1252.h"
#include "platform/serialport.h"
#include "support/foreignuser.h"
#include "support/permissions.h"
#include "support/pty.h"
#include "support/testsupport.h"
#include "support/uartframing.h"

using namespace rufblitz;
using namespace rufblitz::test;

// This program's pseudo-terminals keep data bits and parity as a UART does, for QSerialPort and
// the adapter alike, so that the framing the port asks for can be read back.
extern "C" __attribute__((visibility("default"))) int tcsetattr(int fd, int action,
                                                                const termios* tio) noexcept {
    // The program's own definition comes before the C library's when the dynamic linker looks up
    // the name, so calls from within Qt arrive here as well. That needs the default visibility and
    // the C linkage.
    return UartTcsetattr(fd, action, tio);
}
// Has to be replaced together with tcsetattr: reading the terminal directly would give 8 data bits
// without parity whatever was asked for.
extern "C" __attribute__((visibility("default"))) int tcgetattr(int fd, termios* tio) noexcept {
    return UartTcgetattr(fd, tio);
}

namespace {

// With software flow control, Xoff from the other side stops our output and Xon lets it go on.
constexpr char Xoff = '\x13';
constexpr char Xon = '\x11';

// Lets the event loop run the way the program's wait loops do, until `done` or `timeoutMs`.
bool Pump(const std::function<bool()>& done, int timeoutMs = 3000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) {
            return false;
        }
        ProcessEventsOnce(20);
    }
    return true;
}

// A port's configuration for `device` (as COM2), its line written as the port control's settings
// string ("2400,N,8,1"), its handshake as the control numbered them (0 none, 1 XON/XOFF, 2 RTS/CTS,
// 3 both).
PortConfig Config(const QString& device, const QString& line = "2400,N,8,1", int flow = 0) {
    const QStringList f = line.split(',');
    PortConfig c;
    c.ComPort = 2;
    c.Device = device;
    c.BaudRate = f[0].toInt();
    c.Parity = SerialParity(QStringLiteral("NOEMS").indexOf(f[1].toUpper()));
    c.DataBits = f[2].toInt();
    c.StopBits = f[3] == "1"     ? SerialStopBits::One
                 : f[3] == "1.5" ? SerialStopBits::OneAndHalf
                                 : SerialStopBits::Two;
    c.Flow = FlowControl(flow);
    return c;
}

// Input may arrive in pieces, so they are collected until there are enough. After a timeout the
// caller gets what has come so far, and its comparison shows what is missing.
QString ReadFor(SerialPort& port, qsizetype chars) {
    QString got;
    Pump([&] {
        got += port.ReadAll();
        return got.size() >= chars;
    });
    return got;
}

}  // namespace

class SerialPortTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { RecordWarnings(); }
    void init() {
        TakeWarnings();
        ForgetUartFraming();
        pty_ = std::make_unique<PseudoTerminal>();
        QVERIFY(pty_->IsOk());
        dir_ = std::make_unique<TempProgramDir>();
    }
    void cleanup() {
        // Nothing on stderr in normal operation, pseudo-terminal or not.
        QCOMPARE(TakeWarnings(), QStringList());
    }

    void talksThroughThePort();
    void missingDeviceIsUnavailable();
    void deviceInUseIsUnavailable();
    void notASerialPortIsRefused_data();
    void notASerialPortIsRefused();
    void lockFileIsNamed_data();
    void lockFileIsNamed();
    void lineSettings_data();
    void lineSettings();
    void changesWhileOpenApplyAtOnce();
    void closingSendsWhatWasWritten_data();
    void closingSendsWhatWasWritten();
    void blockedLineDoesNotHoldTheClose_data();
    void blockedLineDoesNotHoldTheClose();
    void vanishedDeviceClosesAtOnce();
    void floodingDeviceIsHeldBackNotLost();
    void vanishedDeviceClosesThePort();
    void closingHangsUp_data();
    void closingHangsUp();
    void openFailures_data();
    void openFailures();

  private:
    // COM2 on the pseudo-terminal.
    PortConfig Pty(const QString& line = "2400,N,8,1", int flow = 0) const {
        return Config(pty_->SlavePath(), line, flow);
    }
    // CSIZE and PARENB as the port's device keeps them.
    tcflag_t Framing() const {
        tcflag_t bits = 0;
        return UartFraming(pty_->SlavePath(), &bits) ? bits : ~tcflag_t(0);
    }
    std::unique_ptr<PseudoTerminal> pty_;
    std::unique_ptr<TempProgramDir> dir_;
};

void SerialPortTest::talksThroughThePort() {
    QtSerialPort port;
    port.Configure(Pty());
    port.SetReadAll();
    QVERIFY(!port.IsOpen());
    QCOMPARE(port.Open(), OpenResult::Opened);
    QVERIFY(port.IsOpen());

    port.Write("ATZ\r");
    QCOMPARE(pty_->Read(4), QByteArray("ATZ\r"));
    QCOMPARE(pty_->Write("ATZ\r\r\nOK\r\n"), 10);
    QCOMPARE(ReadFor(port, 10), QString("ATZ\r\r\nOK\r\n"));
    QCOMPARE(port.ReadAll(), QString());

    // Windows-1252 both ways.
    port.Write(QString::fromUtf8("Grüße €"));
    QCOMPARE(pty_->Read(7), QByteArray("Gr\xfc\xdf"
                                       "e \x80"));
    pty_->Write("\xc4\x80\x84");
    QCOMPARE(ReadFor(port, 3), QString::fromUtf8("Ä€„"));

    port.Close();
    QVERIFY(!port.IsOpen());
    port.Write("ATH0\r");
    QCOMPARE(port.ReadAll(), QString());
    QCOMPARE(pty_->Read(1, 200), QByteArray());
    // It opens again after a close.
    QCOMPARE(port.Open(), OpenResult::Opened);
    port.Write("AT\r");
    QCOMPARE(pty_->Read(3), QByteArray("AT\r"));
}

void SerialPortTest::missingDeviceIsUnavailable() {
    QtSerialPort port;
    port.Configure(Config(dir_->File("ttyGone")));
    QCOMPARE(port.Open(), OpenResult::DeviceUnavailable);
    QVERIFY(!port.IsOpen());
    port.Write("ATZ\r");
    QCOMPARE(port.ReadAll(), QString());
    port.Close();
}

void SerialPortTest::deviceInUseIsUnavailable() {
    QtSerialPort first;
    first.Configure(Pty());
    QCOMPARE(first.Open(), OpenResult::Opened);
    QtSerialPort second;
    second.Configure(Pty());
    QCOMPARE(second.Open(), OpenResult::DeviceUnavailable);
    QVERIFY(!second.IsOpen());
    // The first one is not disturbed by the attempt.
    first.Write("AT\r");
    QCOMPARE(pty_->Read(3), QByteArray("AT\r"));
    first.Close();
    QCOMPARE(second.Open(), OpenResult::Opened);
}

// Something that exists but is no serial port is refused like a missing one, and what it is
// instead is named; nothing is written to it.
void SerialPortTest::notASerialPortIsRefused_data() {
    QTest::addColumn<QString>("device");  // "<dir>/...": in the test's folder
    QTest::addColumn<QString>("kind");
    QTest::newRow("/dev/null") << "/dev/null"
                               << "ein Gerät anderer Art";
    QTest::newRow("regular file") << "<dir>/notatty"
                                  << "eine gewöhnliche Datei";
    QTest::newRow("directory") << "<dir>"
                               << "ein Verzeichnis";
}

void SerialPortTest::notASerialPortIsRefused() {
    QFETCH(QString, device);
    QFETCH(QString, kind);
    device.replace("<dir>", dir_->Path());
    dir_->Write("notatty", "x");
    QtSerialPort port;
    port.Configure(Config(device));
    QCOMPARE(port.Open(), OpenResult::DeviceUnavailable);
    QCOMPARE(port.LastOpenFailure(), OpenFailure::NotSerial);
    QCOMPARE(port.LastOpenDetail(), device + " ist kein serieller Anschluß, sondern " + kind + ".");
    QVERIFY(!port.IsOpen());
    port.Write("ATZ\r");
    port.Close();
    QCOMPARE(dir_->Read("notatty"), QByteArray("x"));
}

// A lock file of Qt's serial port at the device: the one a run still holds, or one a killed run
// of another account left. Either is named with its owner and whether its process runs.
void SerialPortTest::lockFileIsNamed_data() {
    QTest::addColumn<bool>("killedRunOfAnotherAccount");
    QTest::newRow("held by a running process") << false;
    QTest::newRow("left by a killed run of another account") << true;
}

void SerialPortTest::lockFileIsNamed() {
    QFETCH(bool, killedRunOfAnotherAccount);
    if (killedRunOfAnotherAccount && !WhyNoOtherUser().isEmpty()) {
        QSKIP(qPrintable(WhyNoOtherUser()));
    }
    const QString device = pty_->SlavePath();
    // Qt keeps the lock of /dev/pts/N as LCK..pts_N, in /var/lock where that may be written.
    const QString lockPath = "/var/lock/LCK.." + device.mid(5).replace('/', '_');
    if (::access("/var/lock", W_OK) != 0) {
        QSKIP("/var/lock cannot be written here; Qt's serial port keeps its locks elsewhere");
    }
    QtSerialPort holder;
    QString expected;
    if (!killedRunOfAnotherAccount) {
        holder.Configure(Config(device));
        QCOMPARE(holder.Open(), OpenResult::Opened);
        expected = QStringLiteral(
                       "Die Sperrdatei %1 des Benutzers %2 sperrt den Anschluß für den "
                       "Prozess %3, der noch läuft. Beenden Sie dieses Programm und "
                       "versuchen Sie es noch einmal.")
                       .arg(lockPath, OwnUserName())
                       .arg(QCoreApplication::applicationPid());
    } else {
        // Root's run, killed while it had the port open.
        const pid_t run = ::fork();
        if (run == 0) {
            QtSerialPort port;
            port.Configure(Config(device));
            if (port.Open() == OpenResult::Opened) {
                ::kill(::getpid(), SIGKILL);
            }
            ::_exit(1);
        }
        int status = 0;
        QCOMPARE(::waitpid(run, &status, 0), run);
        QVERIFY(WIFSIGNALED(status));
        QVERIFY(::chmod(QFile::encodeName(device).constData(), 0666) == 0);
        expected = QStringLiteral(
                       "Die Sperrdatei %1 des Benutzers root sperrt den Anschluß, doch "
                       "ihr Prozess %2 läuft nicht mehr. Der Systemverwalter kann die "
                       "Datei löschen.")
                       .arg(lockPath)
                       .arg(run);
    }
    QVERIFY(QFile::exists(lockPath));
    const auto tryPort = [&] {
        QtSerialPort port;
        port.Configure(Config(device));
        if (port.Open() != OpenResult::DeviceUnavailable) {
            return QStringLiteral("not refused");
        }
        if (port.LastOpenFailure() != OpenFailure::InUse) {
            return QStringLiteral("failure %1").arg(int(port.LastOpenFailure()));
        }
        return port.LastOpenDetail() == expected ? QString() : port.LastOpenDetail();
    };
    const QString faults = killedRunOfAnotherAccount ? CheckWithoutPrivileges(tryPort) : tryPort();
    if (killedRunOfAnotherAccount) {
        QFile::remove(lockPath);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
}

// Everything the settings string and the handshake stand for, as the device keeps it.
void SerialPortTest::lineSettings_data() {
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("handshaking");
    QTest::addColumn<speed_t>("speed");
    QTest::addColumn<uint>("cflags");   // of CSTOPB, PARODD, CMSPAR, CRTSCTS
    QTest::addColumn<uint>("iflags");   // of IXON, IXOFF
    QTest::addColumn<uint>("framing");  // of CSIZE, PARENB

    const uint sw = IXON | IXOFF;
    QTest::newRow("8N1, no handshake")
        << "2400,N,8,1" << 0 << speed_t(B2400) << 0u << 0u << uint(CS8);
    // The RTS line follows the handshake; a pseudo-terminal has none to show.
    QTest::newRow("XON/XOFF") << "9600,E,7,1" << 1 << speed_t(B9600) << 0u << sw
                              << uint(CS7 | PARENB);
    QTest::newRow("RTS/CTS") << "19200,O,8,2" << 2 << speed_t(B19200)
                             << uint(PARODD | CSTOPB | CRTSCTS) << 0u << uint(CS8 | PARENB);
    QTest::newRow("RTS/CTS plus XON/XOFF")
        << "1200,N,8,1" << 3 << speed_t(B1200) << uint(CRTSCTS) << sw << uint(CS8);
    // The combined handshake is added to what the port has: framing must survive that.
    QTest::newRow("both, 7E1") << "9600,E,7,1" << 3 << speed_t(B9600) << uint(CRTSCTS) << sw
                               << uint(CS7 | PARENB);
    QTest::newRow("mark parity") << "2400,M,8,1" << 0 << speed_t(B2400) << uint(CMSPAR | PARODD)
                                 << 0u << uint(CS8 | PARENB);
    QTest::newRow("space parity") << "2400,S,8,1" << 0 << speed_t(B2400) << uint(CMSPAR) << 0u
                                  << uint(CS8 | PARENB);
    QTest::newRow("7 space, RTS/CTS")
        << "4800,s,7,2" << 2 << speed_t(B4800) << uint(CMSPAR | CSTOPB | CRTSCTS) << 0u
        << uint(CS7 | PARENB);
    QTest::newRow("6 data bits, even")
        << "4800,E,6,1" << 0 << speed_t(B4800) << 0u << 0u << uint(CS6 | PARENB);
    QTest::newRow("5 data bits, odd, XON/XOFF")
        << "300,O,5,1" << 1 << speed_t(B300) << uint(PARODD) << sw << uint(CS5 | PARENB);
    // No 1.5 on Linux: two stop bits, which a UART sends as 1.5 with 5 data bits.
    QTest::newRow("1.5 stop bits")
        << "2400,N,5,1.5" << 0 << speed_t(B2400) << uint(CSTOPB) << 0u << uint(CS5);
    QTest::newRow("fast") << "115200,N,8,1" << 0 << speed_t(B115200) << 0u << 0u << uint(CS8);
}

void SerialPortTest::lineSettings() {
    QFETCH(QString, settings);
    QFETCH(int, handshaking);
    QFETCH(speed_t, speed);
    QFETCH(uint, cflags);
    QFETCH(uint, iflags);
    QFETCH(uint, framing);

    // Set before open: kept and applied at Open. Modem lines fail on a pty, quietly.
    QtSerialPort port;
    port.Configure(Pty(settings, handshaking));
    QCOMPARE(port.Open(), OpenResult::Opened);
    QVERIFY(port.IsOpen());

    termios tio;
    QVERIFY(pty_->LineSettings(&tio));
    QCOMPARE(cfgetospeed(&tio), speed);
    QCOMPARE(uint(tio.c_cflag & (CSTOPB | PARODD | CMSPAR | CRTSCTS)), cflags);
    QCOMPARE(uint(tio.c_iflag & (IXON | IXOFF)), iflags);
    QCOMPARE(uint(Framing()), framing);

    // And the port still carries data.
    port.Write("AT\r");
    QCOMPARE(pty_->Read(3), QByteArray("AT\r"));
    pty_->Write("OK");
    QCOMPARE(ReadFor(port, 2), QString("OK"));
}

void SerialPortTest::changesWhileOpenApplyAtOnce() {
    QtSerialPort port;
    port.Configure(Pty());
    QCOMPARE(port.Open(), OpenResult::Opened);
    termios tio;

    port.Configure(Pty("9600,O,7,2"));
    QVERIFY(pty_->LineSettings(&tio));
    QCOMPARE(cfgetospeed(&tio), speed_t(B9600));
    QCOMPARE(uint(tio.c_cflag & (PARODD | CSTOPB)), uint(PARODD | CSTOPB));
    QCOMPARE(uint(Framing()), uint(CS7 | PARENB));

    port.Configure(Pty("9600,O,7,2", 3));
    QVERIFY(pty_->LineSettings(&tio));
    QCOMPARE(uint(tio.c_cflag & CRTSCTS), uint(CRTSCTS));
    QCOMPARE(uint(tio.c_iflag & (IXON | IXOFF)), uint(IXON | IXOFF));
    QCOMPARE(uint(Framing()), uint(CS7 | PARENB));
    // New line settings keep the combined handshake.
    port.Configure(Pty("2400,N,8,1", 3));
    QVERIFY(pty_->LineSettings(&tio));
    QCOMPARE(uint(tio.c_iflag & (IXON | IXOFF)), uint(IXON | IXOFF));
    QCOMPARE(uint(Framing()), uint(CS8));

    port.Configure(Pty("2400,N,8,1", 0));
    QVERIFY(pty_->LineSettings(&tio));
    QCOMPARE(uint(tio.c_cflag & CRTSCTS), 0u);
    QCOMPARE(uint(tio.c_iflag & (IXON | IXOFF)), 0u);

    port.Write("AT\r");
    QCOMPARE(pty_->Read(3), QByteArray("AT\r"));
}

void SerialPortTest::closingSendsWhatWasWritten_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Close") << "close";
    QTest::newRow("Open again") << "open";
    QTest::newRow("destructor") << "destroy";
}

void SerialPortTest::closingSendsWhatWasWritten() {
    QFETCH(QString, how);
    auto port = std::make_unique<QtSerialPort>();
    port->Configure(Pty());
    QCOMPARE(port->Open(), OpenResult::Opened);

    // As on a cancel during a pause: the next command is written and the port closed before
    // the event loop runs again.
    port->Write("ATDT#;\r");
    port->Write(QString::fromUtf8("ATDT12345*#;\rü"));
    if (how == "close") {
        port->Close();
        QVERIFY(!port->IsOpen());
    } else if (how == "open") {
        QCOMPARE(port->Open(), OpenResult::Opened);
    } else {
        port.reset();
    }
    QCOMPARE(pty_->Read(21, 2000), QByteArray("ATDT#;\rATDT12345*#;\r\xfc"));
}

void SerialPortTest::blockedLineDoesNotHoldTheClose_data() {
    QTest::addColumn<int>("handshaking");
    QTest::addColumn<int>("releaseAfterMs");  // when the modem sends XON; -1 never
    QTest::addColumn<QByteArray>("received");

    // 300 ms lies well within the second that closing may wait, so the command still goes out.
    // With -1 the line stays stopped beyond that second and the command is dropped.
    QTest::newRow("XON/XOFF, let go") << 1 << 300 << QByteArray("ATH0\r");
    QTest::newRow("both, let go") << 3 << 300 << QByteArray("ATH0\r");
    QTest::newRow("XON/XOFF, held") << 1 << -1 << QByteArray();
    QTest::newRow("both, held") << 3 << -1 << QByteArray();
}

void SerialPortTest::blockedLineDoesNotHoldTheClose() {
    QFETCH(int, handshaking);
    QFETCH(int, releaseAfterMs);
    QFETCH(QByteArray, received);

    QtSerialPort port;
    port.Configure(Pty("9600,N,8,1", handshaking));
    QCOMPARE(port.Open(), OpenResult::Opened);

    // The modem stops the line; what is written now stays with us.
    QCOMPARE(pty_->Write(QByteArray(1, Xoff)), 1);
    QTest::qWait(50);
    port.Write("ATH0\r");
    QVERIFY(!Pump([] { return false; }, 200));
    QCOMPARE(pty_->Read(1, 100), QByteArray());

    std::thread modem([&] {
        if (releaseAfterMs >= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(releaseAfterMs));
            pty_->Write(QByteArray(1, Xon));
        }
    });
    QElapsedTimer t;
    t.start();
    port.Close();
    const qint64 closingMs = t.elapsed();
    modem.join();
    QVERIFY(!port.IsOpen());
    // One second for the modem to let go, plus the command's few milliseconds on the line.
    QVERIFY2(closingMs < 2000, qPrintable(QString::number(closingMs)));
    // What could not go out is gone, not sent after the port closed.
    QCOMPARE(pty_->Read(received.size() + 1, 500), received);
}

void SerialPortTest::vanishedDeviceClosesAtOnce() {
    QtSerialPort port;
    port.Configure(Pty("2400,N,8,1", 1));
    QCOMPARE(port.Open(), OpenResult::Opened);
    QCOMPARE(pty_->Write(QByteArray(1, Xoff)), 1);
    QTest::qWait(50);
    port.Write("ATH0\r");
    // Unplugged before the event loop noticed: nothing can be sent, so nothing is waited for.
    pty_->CloseMaster();
    QElapsedTimer t;
    t.start();
    port.Close();
    QVERIFY2(t.elapsed() < 500, qPrintable(QString::number(t.elapsed())));
    QVERIFY(!port.IsOpen());
}

void SerialPortTest::floodingDeviceIsHeldBackNotLost() {
    QtSerialPort port;
    port.Configure(Pty());
    QCOMPARE(port.Open(), OpenResult::Opened);
    QByteArray flood;
    for (int i = 0; flood.size() < 256 * 1024; ++i) {
        flood += QByteArray::number(i) + ' ';
    }
    // Nobody reads the port while the device sends: the writer stalls once the port holds
    // its limit (and the kernel's queue is full).
    const qsizetype sent = pty_->Write(flood, 700);
    QVERIFY(sent > 64 * 1024);
    QVERIFY(sent < flood.size());
    const QString first = port.ReadAll();
    QVERIFY2(first.size() <= 64 * 1024, qPrintable(QString::number(first.size())));
    QVERIFY(!first.isEmpty());

    // Reading makes room; everything arrives, in order.
    QByteArray received = EncodeCp1252(first);
    QElapsedTimer t;
    t.start();
    qsizetype written = sent;
    while (received.size() < flood.size() && t.elapsed() < 10000) {
        written += pty_->Write(flood.mid(written), 20);
        ProcessEventsOnce(5);
        received += EncodeCp1252(port.ReadAll());
    }
    QCOMPARE(received.size(), flood.size());
    QVERIFY(received == flood);
}

void SerialPortTest::vanishedDeviceClosesThePort() {
    QtSerialPort port;
    port.Configure(Pty("2400,N,8,1", 3));
    QCOMPARE(port.Open(), OpenResult::Opened);
    port.Write("ATZ\r");
    QCOMPARE(pty_->Read(4), QByteArray("ATZ\r"));

    int vanished = 0;
    connect(&port, &SerialPort::Vanished, this, [&vanished] { ++vanished; });
    pty_->CloseMaster();
    QVERIFY(Pump([&] { return !port.IsOpen(); }));
    // Whoever waits on the port hears of it, once.
    QVERIFY(Pump([&] { return vanished > 0; }));
    QCOMPARE(vanished, 1);
    port.Write("ATDT01681\r");
    QCOMPARE(port.ReadAll(), QString());
    port.Configure(Pty("9600,N,8,1"));

    // A dead descriptor must not keep the event loop busy.
    int passes = 0;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 200) {
        ProcessEventsOnce(20);
        ++passes;
    }
    QVERIFY2(passes < 40, qPrintable(QString::number(passes)));
    QVERIFY(!port.IsOpen());
    port.Close();
}

void SerialPortTest::closingHangsUp_data() {
    QTest::addColumn<bool>("deviceHasHupcl");
    // Both speeds differ from the 9600 the port sets, so a restored speed can be told from one
    // left behind. 38400 is what a new pseudo-terminal starts with; 1200 is set by the test.
    QTest::addColumn<speed_t>("deviceSpeed");
    // A pseudo-terminal starts without HUPCL, as a UART does after "stty -hupcl".
    QTest::newRow("device without HUPCL") << false << speed_t(B38400);
    QTest::newRow("device with HUPCL") << true << speed_t(B1200);
}

// HUPCL is what makes the kernel drop DTR at the last close of a port, and a modem set to follow
// DTR (&D2) hang up: also when the program dies in the middle of a call.
void SerialPortTest::closingHangsUp() {
    QFETCH(bool, deviceHasHupcl);
    QFETCH(speed_t, deviceSpeed);
    termios tio;
    if (deviceHasHupcl) {
        // As the device's driver or an earlier program left it.
        const int fd = ::open(QFile::encodeName(pty_->SlavePath()).constData(),
                              O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(fd >= 0);
        QVERIFY(::tcgetattr(fd, &tio) == 0);
        tio.c_cflag |= HUPCL;
        cfsetspeed(&tio, B1200);
        QVERIFY(::tcsetattr(fd, TCSANOW, &tio) == 0);
        ::close(fd);
    }
    QVERIFY(pty_->LineSettings(&tio));
    QCOMPARE((tio.c_cflag & HUPCL) != 0, deviceHasHupcl);
    QCOMPARE(cfgetospeed(&tio), deviceSpeed);

    QtSerialPort port;
    port.Configure(Pty("9600,E,7,1", 3));
    QCOMPARE(port.Open(), OpenResult::Opened);
    // Open: HUPCL among Qt's own settings, which are all still there.
    QVERIFY(pty_->LineSettings(&tio));
    QCOMPARE(tio.c_cflag & HUPCL, tcflag_t(HUPCL));
    QCOMPARE(cfgetospeed(&tio), speed_t(B9600));
    QCOMPARE(uint(tio.c_cflag & (CLOCAL | CREAD | CRTSCTS)), uint(CLOCAL | CREAD | CRTSCTS));
    QCOMPARE(uint(tio.c_iflag & (IXON | IXOFF)), uint(IXON | IXOFF));
    QCOMPARE(uint(tio.c_lflag & (ICANON | ECHO)), 0u);
    QCOMPARE(uint(Framing()), uint(CS7 | PARENB));
    port.Write("AT\r");
    QCOMPARE(pty_->Read(3), QByteArray("AT\r"));

    // Closed: the device has its own settings back, and the close itself ran with HUPCL.
    port.Close();
    QVERIFY(pty_->LineSettings(&tio));
    QCOMPARE(tio.c_cflag & HUPCL, tcflag_t(HUPCL));
    QCOMPARE(cfgetospeed(&tio), deviceSpeed);
    QCOMPARE(uint(tio.c_cflag & CRTSCTS), 0u);

    // A pseudo-terminal takes HUPCL and is not hung up for good by it: it opens and talks again.
    QCOMPARE(port.Open(), OpenResult::Opened);
    port.Write("ATZ\r");
    QCOMPARE(pty_->Read(4), QByteArray("ATZ\r"));
    pty_->Write("OK\r\n");
    QCOMPARE(ReadFor(port, 4), QString("OK\r\n"));
}

void SerialPortTest::openFailures_data() {
    QTest::addColumn<QString>("device");  // in the temp dir, or "pty"
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("failure");
    const int unavailable = int(OpenResult::DeviceUnavailable);
    QTest::newRow("opens") << "pty" << int(OpenResult::Opened) << int(OpenFailure::None);
    QTest::newRow("missing") << "ttyGone" << unavailable << int(OpenFailure::Missing);
    QTest::newRow("stale stable name") << "by-id-link" << unavailable << int(OpenFailure::Missing);
    QTest::newRow("in use") << "pty in use" << unavailable << int(OpenFailure::InUse);
    QTest::newRow("no permission")
        << "pty mode 000" << unavailable << int(OpenFailure::NotPermitted);
    QTest::newRow("no terminal") << "notatty" << unavailable << int(OpenFailure::NotSerial);
}

void SerialPortTest::openFailures() {
    QFETCH(QString, device);
    QFETCH(int, result);
    QFETCH(int, failure);
    QString path = pty_->SlavePath();
    QtSerialPort other;
    if (device == "pty in use") {
        other.Configure(Pty());
        QCOMPARE(other.Open(), OpenResult::Opened);
    } else if (device == "pty mode 000") {
        if (::geteuid() == 0) {
            QSKIP("root opens a device whatever its permissions say");
        }
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0) == 0);
    } else if (device == "by-id-link") {
        path = dir_->File("usb-Modem-if00");
        QVERIFY(QFile::link(dir_->File("ttyACM9"), path));
    } else if (device == "notatty") {
        path = dir_->File("notatty");
        dir_->Write("notatty", "x");
    } else if (device != "pty") {
        path = dir_->File(device);
    }
    QtSerialPort port;
    port.Configure(Config(path));
    QCOMPARE(int(port.Open()), result);
    QCOMPARE(int(port.LastOpenFailure()), failure);
    QCOMPARE(port.IsOpen(), result == int(OpenResult::Opened));
    // A later success forgets the failure.
    if (device == "pty in use") {
        other.Close();
        QCOMPARE(port.Open(), OpenResult::Opened);
        QCOMPARE(port.LastOpenFailure(), OpenFailure::None);
    }
}

// No display is needed, as this starts a QCoreApplication, whose event loop the port and the pump
// rely on.
QTEST_GUILESS_MAIN(SerialPortTest)
#include "tst_serialport.moc"
