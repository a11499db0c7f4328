#include <termios.h>

#include <QElapsedTimer>
#include <QTest>
#include <functional>

#include "platform/cp1252.h"
#include "platform/eventpump.h"
#include "platform/serialport.h"
#include "support/pty.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

QStringList g_warnings;

void RecordWarnings(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtDebugMsg && type != QtInfoMsg) {
        g_warnings << text;
    }
}

// Lets the event loop run the way the program's wait loops do, until `done` or `timeoutMs`.
bool Pump(const std::function<bool()>& done, int timeoutMs = 3000) {
    QtEventPump pump;
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) {
            return false;
        }
        pump.ProcessOnce(WakeIntervalMs);
    }
    return true;
}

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
    void initTestCase() { qInstallMessageHandler(RecordWarnings); }
    void init() {
        g_warnings.clear();
        pty_ = std::make_unique<PseudoTerminal>();
        QVERIFY(pty_->IsOk());
        dir_ = std::make_unique<TempProgramDir>();
        dir_->Write("Rufblitz.INI", "[Ports]\r\nCOM2=" + pty_->SlavePath().toLocal8Bit() + "\r\n");
    }
    void cleanup() {
        // Nothing on stderr in normal operation, pseudo-terminal or not.
        QCOMPARE(g_warnings, QStringList());
    }

    void parseSettings_data();
    void parseSettings();
    void commPortRange();
    void devicePathFromSettingsFile();
    void talksThroughThePort();
    void missingDeviceIsUnavailable();
    void deviceInUseIsUnavailable();
    void otherOpenFailuresAreFailed();
    void lineSettings_data();
    void lineSettings();
    void changesWhileOpenApplyAtOnce();
    void floodingDeviceIsHeldBackNotLost();
    void vanishedDeviceClosesThePort();

  private:
    QString Ini() const { return dir_->File("Rufblitz.INI"); }
    std::unique_ptr<PseudoTerminal> pty_;
    std::unique_ptr<TempProgramDir> dir_;
};

void SerialPortTest::parseSettings_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("baud");
    QTest::addColumn<QString>("parity");
    QTest::addColumn<int>("data");
    QTest::addColumn<QString>("stop");

    QTest::newRow("default") << "2400,N,8,1" << true << 2400 << "N" << 8 << "1";
    QTest::newRow("lower-case parity") << "2400,n,8,1" << true << 2400 << "N" << 8 << "1";
    QTest::newRow("space parity") << "2400,S,8,1" << true << 2400 << "S" << 8 << "1";
    QTest::newRow("mark parity") << "19200,m,7,2" << true << 19200 << "M" << 7 << "2";
    QTest::newRow("odd, 1.5") << "1200,o,5,1.5" << true << 1200 << "O" << 5 << "1.5";
    QTest::newRow("even") << "9600,E,6,1" << true << 9600 << "E" << 6 << "1";
    QTest::newRow("slowest") << "110,N,8,1" << true << 110 << "N" << 8 << "1";
    QTest::newRow("fastest") << "256000,N,8,1" << true << 256000 << "N" << 8 << "1";
    QTest::newRow("14400") << "14400,N,8,1" << true << 14400 << "N" << 8 << "1";
    QTest::newRow("1.5 stop bits") << "2400,N,8,1.5" << true << 2400 << "N" << 8 << "1.5";
    QTest::newRow("empty parity") << "2400,,8,1" << false << 0 << "" << 0 << "";
    QTest::newRow("empty baud") << ",N,8,1" << false << 0 << "" << 0 << "";
    QTest::newRow("unknown parity") << "2400,X,8,1" << false << 0 << "" << 0 << "";
    QTest::newRow("parity word") << "2400,NO,8,1" << false << 0 << "" << 0 << "";
    QTest::newRow("9 data bits") << "2400,N,9,1" << false << 0 << "" << 0 << "";
    QTest::newRow("4 data bits") << "2400,N,4,1" << false << 0 << "" << 0 << "";
    QTest::newRow("odd baud") << "2401,N,8,1" << false << 0 << "" << 0 << "";
    QTest::newRow("negative baud") << "-2400,N,8,1" << false << 0 << "" << 0 << "";
    QTest::newRow("3 stop bits") << "2400,N,8,3" << false << 0 << "" << 0 << "";
    QTest::newRow("stop 1.0") << "2400,N,8,1.0" << false << 0 << "" << 0 << "";
    QTest::newRow("three fields") << "2400,N,8" << false << 0 << "" << 0 << "";
    QTest::newRow("five fields") << "2400,N,8,1,1" << false << 0 << "" << 0 << "";
    QTest::newRow("blank before baud") << " 2400,N,8,1" << false << 0 << "" << 0 << "";
    QTest::newRow("blank after parity") << "2400,N ,8,1" << false << 0 << "" << 0 << "";
    QTest::newRow("blank stop") << "2400,N,8, 1" << false << 0 << "" << 0 << "";
    QTest::newRow("empty") << "" << false << 0 << "" << 0 << "";
    QTest::newRow("semicolons") << "2400;N;8;1" << false << 0 << "" << 0 << "";
}

void SerialPortTest::parseSettings() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const std::optional<SerialSettings> s = ParseSerialSettings(text);
    QCOMPARE(s.has_value(), valid);
    if (valid) {
        QFETCH(int, baud);
        QFETCH(QString, parity);
        QFETCH(int, data);
        QFETCH(QString, stop);
        QCOMPARE(s->BaudRate, baud);
        QCOMPARE(QString(QChar(s->Parity)), parity);
        QCOMPARE(s->DataBits, data);
        QCOMPARE(s->StopBits, stop);
    }
    // The port takes exactly what the parser takes, and keeps its value otherwise.
    QtSerialPort port(Ini());
    QCOMPARE(port.SetSettings(text), valid);
}

void SerialPortTest::commPortRange() {
    QtSerialPort port(Ini());
    QVERIFY(!port.SetCommPort(0));
    QVERIFY(!port.SetCommPort(5));
    QVERIFY(!port.SetCommPort(-2));
    // A rejected number leaves the one before: still COM2, the pseudo-terminal.
    QVERIFY(port.SetCommPort(2));
    QVERIFY(!port.SetCommPort(5));
    QCOMPARE(port.Open(), OpenResult::Opened);
    for (int n = 1; n <= 4; ++n) {
        QVERIFY(port.SetCommPort(n));
    }
}

void SerialPortTest::devicePathFromSettingsFile() {
    QCOMPARE(QtSerialPort::DevicePath(dir_->File("missing.INI"), 2), QString("/dev/ttyS1"));
    QCOMPARE(QtSerialPort::DevicePath(dir_->File("missing.INI"), 1), QString("/dev/ttyS0"));
    dir_->Write("Rufblitz.INI", "[Modem]\r\nPort=3\r\n[ports]\r\n com3 = /dev/ttyACM0\r\n");
    QCOMPARE(QtSerialPort::DevicePath(Ini(), 3), QString("/dev/ttyACM0"));
    QCOMPARE(QtSerialPort::DevicePath(Ini(), 4), QString("/dev/ttyS3"));
}

void SerialPortTest::talksThroughThePort() {
    QtSerialPort port(Ini());
    QVERIFY(port.SetCommPort(2));
    QVERIFY(port.SetSettings("2400,N,8,1"));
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
    dir_->Write("Rufblitz.INI", "[Ports]\r\nCOM2=" + dir_->File("ttyGone").toLocal8Bit() + "\r\n");
    QtSerialPort port(Ini());
    QVERIFY(port.SetCommPort(2));
    QCOMPARE(port.Open(), OpenResult::DeviceUnavailable);
    QVERIFY(!port.IsOpen());
    port.Write("ATZ\r");
    QCOMPARE(port.ReadAll(), QString());
    port.Close();
}

void SerialPortTest::deviceInUseIsUnavailable() {
    QtSerialPort first(Ini());
    QVERIFY(first.SetCommPort(2));
    QCOMPARE(first.Open(), OpenResult::Opened);
    QtSerialPort second(Ini());
    QVERIFY(second.SetCommPort(2));
    QCOMPARE(second.Open(), OpenResult::DeviceUnavailable);
    QVERIFY(!second.IsOpen());
    // The first one is not disturbed by the attempt.
    first.Write("AT\r");
    QCOMPARE(pty_->Read(3), QByteArray("AT\r"));
    first.Close();
    QCOMPARE(second.Open(), OpenResult::Opened);
}

void SerialPortTest::otherOpenFailuresAreFailed() {
    // Something that exists but is no terminal.
    dir_->Write("notatty", "x");
    dir_->Write("Rufblitz.INI", "[Ports]\r\nCOM2=" + dir_->File("notatty").toLocal8Bit() + "\r\n");
    QtSerialPort port(Ini());
    QVERIFY(port.SetCommPort(2));
    QCOMPARE(port.Open(), OpenResult::Failed);
    QVERIFY(!port.IsOpen());
}

// A pty keeps the speed, the stop bits, the parity kind and the flow control it is given, but
// always reports 8 data bits and no parity enable; those two are not checked here.
void SerialPortTest::lineSettings_data() {
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("handshaking");
    QTest::addColumn<bool>("rts");
    QTest::addColumn<speed_t>("speed");
    QTest::addColumn<uint>("cflags");  // of CSTOPB, PARODD, CMSPAR, CRTSCTS
    QTest::addColumn<uint>("iflags");  // of IXON, IXOFF

    const uint sw = IXON | IXOFF;
    QTest::newRow("8N1, no handshake") << "2400,N,8,1" << 0 << false << speed_t(B2400) << 0u << 0u;
    QTest::newRow("XON/XOFF, RTS") << "9600,E,7,1" << 1 << true << speed_t(B9600) << 0u << sw;
    QTest::newRow("RTS/CTS") << "19200,O,8,2" << 2 << true << speed_t(B19200)
                             << uint(PARODD | CSTOPB | CRTSCTS) << 0u;
    QTest::newRow("RTS/CTS plus XON/XOFF")
        << "1200,N,8,1" << 3 << true << speed_t(B1200) << uint(CRTSCTS) << sw;
    QTest::newRow("both, RTS off")
        << "1200,N,8,1" << 3 << false << speed_t(B1200) << uint(CRTSCTS) << sw;
    QTest::newRow("mark parity") << "2400,M,8,1" << 0 << true << speed_t(B2400)
                                 << uint(CMSPAR | PARODD) << 0u;
    QTest::newRow("space parity") << "2400,S,8,1" << 0 << false << speed_t(B2400) << uint(CMSPAR)
                                  << 0u;
    // No 1.5 on Linux: two stop bits, which a UART sends as 1.5 with 5 data bits.
    QTest::newRow("1.5 stop bits")
        << "2400,N,5,1.5" << 0 << false << speed_t(B2400) << uint(CSTOPB) << 0u;
    QTest::newRow("fast") << "115200,N,8,1" << 0 << false << speed_t(B115200) << 0u << 0u;
}

void SerialPortTest::lineSettings() {
    QFETCH(QString, settings);
    QFETCH(int, handshaking);
    QFETCH(bool, rts);
    QFETCH(speed_t, speed);
    QFETCH(uint, cflags);
    QFETCH(uint, iflags);

    // Set before open: kept and applied at Open. Modem lines fail on a pty, quietly.
    QtSerialPort port(Ini());
    QVERIFY(port.SetCommPort(2));
    QVERIFY(port.SetSettings(settings));
    port.SetHandshaking(handshaking);
    port.SetRtsEnable(rts);
    QCOMPARE(port.Open(), OpenResult::Opened);
    QVERIFY(port.IsOpen());

    termios tio;
    QVERIFY(pty_->LineSettings(&tio));
    QCOMPARE(cfgetospeed(&tio), speed);
    QCOMPARE(uint(tio.c_cflag & (CSTOPB | PARODD | CMSPAR | CRTSCTS)), cflags);
    QCOMPARE(uint(tio.c_iflag & (IXON | IXOFF)), iflags);

    // And the port still carries data.
    port.Write("AT\r");
    QCOMPARE(pty_->Read(3), QByteArray("AT\r"));
    pty_->Write("OK");
    QCOMPARE(ReadFor(port, 2), QString("OK"));
}

void SerialPortTest::changesWhileOpenApplyAtOnce() {
    QtSerialPort port(Ini());
    QVERIFY(port.SetCommPort(2));
    QCOMPARE(port.Open(), OpenResult::Opened);
    termios tio;

    QVERIFY(port.SetSettings("9600,O,7,2"));
    QVERIFY(pty_->LineSettings(&tio));
    QCOMPARE(cfgetospeed(&tio), speed_t(B9600));
    QCOMPARE(uint(tio.c_cflag & (PARODD | CSTOPB)), uint(PARODD | CSTOPB));

    // A rejected string changes nothing.
    QVERIFY(!port.SetSettings("1200,O,9,1"));
    QVERIFY(pty_->LineSettings(&tio));
    QCOMPARE(cfgetospeed(&tio), speed_t(B9600));
    QCOMPARE(uint(tio.c_cflag & (PARODD | CSTOPB)), uint(PARODD | CSTOPB));

    port.SetHandshaking(3);
    QVERIFY(pty_->LineSettings(&tio));
    QCOMPARE(uint(tio.c_cflag & CRTSCTS), uint(CRTSCTS));
    QCOMPARE(uint(tio.c_iflag & (IXON | IXOFF)), uint(IXON | IXOFF));
    // New line settings keep the combined handshake.
    QVERIFY(port.SetSettings("2400,N,8,1"));
    QVERIFY(pty_->LineSettings(&tio));
    QCOMPARE(uint(tio.c_iflag & (IXON | IXOFF)), uint(IXON | IXOFF));
    port.SetRtsEnable(true);
    port.SetRtsEnable(false);

    port.SetHandshaking(0);
    QVERIFY(pty_->LineSettings(&tio));
    QCOMPARE(uint(tio.c_cflag & CRTSCTS), 0u);
    QCOMPARE(uint(tio.c_iflag & (IXON | IXOFF)), 0u);
    // Out of range: ignored.
    port.SetHandshaking(4);
    QVERIFY(pty_->LineSettings(&tio));
    QCOMPARE(uint(tio.c_cflag & CRTSCTS), 0u);

    port.Write("AT\r");
    QCOMPARE(pty_->Read(3), QByteArray("AT\r"));
}

void SerialPortTest::floodingDeviceIsHeldBackNotLost() {
    QtSerialPort port(Ini());
    QVERIFY(port.SetCommPort(2));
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
        QtEventPump().ProcessOnce(5);
        received += EncodeCp1252(port.ReadAll());
    }
    QCOMPARE(received.size(), flood.size());
    QVERIFY(received == flood);
}

void SerialPortTest::vanishedDeviceClosesThePort() {
    QtSerialPort port(Ini());
    QVERIFY(port.SetCommPort(2));
    port.SetHandshaking(3);
    port.SetRtsEnable(true);
    QCOMPARE(port.Open(), OpenResult::Opened);
    port.Write("ATZ\r");
    QCOMPARE(pty_->Read(4), QByteArray("ATZ\r"));

    pty_->CloseMaster();
    QVERIFY(Pump([&] { return !port.IsOpen(); }));
    port.Write("ATDT01681\r");
    QCOMPARE(port.ReadAll(), QString());
    port.SetSettings("9600,N,8,1");
    port.SetRtsEnable(false);

    // A dead descriptor must not keep the event loop busy.
    QtEventPump pump;
    int passes = 0;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 200) {
        pump.ProcessOnce(WakeIntervalMs);
        ++passes;
    }
    QVERIFY2(passes < 40, qPrintable(QString::number(passes)));
    QVERIFY(!port.IsOpen());
    port.Close();
}

QTEST_GUILESS_MAIN(SerialPortTest)
#include "tst_serialport.moc"
