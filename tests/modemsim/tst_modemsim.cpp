// The simulator driven over its pseudo-terminal with plain POSIX calls, the way a serial port
// sees it, so that the tests of the program can trust what it plays.

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTest>
#include <QThread>
#include <cerrno>

#include "support/modemsim.h"

using rufblitz::test::ModemSim;

namespace {

// One client of the simulated port: opens the slave like a serial port, collects what arrives.
class Client {
  public:
    ~Client() { Close(); }

    bool Open(const QString& device, bool makeRaw = true) {
        fd_ = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0) {
            return false;
        }
        if (makeRaw) {
            termios t{};
            tcgetattr(fd_, &t);
            cfmakeraw(&t);
            tcsetattr(fd_, TCSANOW, &t);
        }
        data_.clear();
        return true;
    }
    void Close() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    int Fd() const { return fd_; }

    // Opens the port and resets the modem ("ATZ"), forgetting the echo and the OK.
    bool OpenAndReset(const QString& device) {
        if (!Open(device) || !Write("ATZ\r") || !ReadUntilContains("OK\r\n")) {
            return false;
        }
        Take();
        return true;
    }

    bool Write(const QByteArray& bytes) {
        return ::write(fd_, bytes.constData(), bytes.size()) == bytes.size();
    }

    // Everything read so far; Take() also forgets it.
    QByteArray Data() const { return data_; }
    QByteArray Take() { return std::exchange(data_, {}); }

    // Reads until `done` holds or `timeoutMs` passes; false on timeout or end of the port.
    template <typename Done>
    bool ReadUntil(Done done, int timeoutMs = 5000) {
        QElapsedTimer t;
        t.start();
        while (!done(data_)) {
            const qint64 left = timeoutMs - t.elapsed();
            if (left <= 0 || !ReadOnce(static_cast<int>(left))) {
                return false;
            }
        }
        return true;
    }
    bool ReadUntilContains(const QByteArray& needle, int timeoutMs = 5000) {
        return ReadUntil([&](const QByteArray& d) { return d.contains(needle); }, timeoutMs);
    }
    bool ReadAtLeast(qsizetype size, int timeoutMs = 5000) {
        return ReadUntil([&](const QByteArray& d) { return d.size() >= size; }, timeoutMs);
    }
    // Collects whatever arrives within `ms`.
    void ReadFor(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms && ReadOnce(static_cast<int>(ms - t.elapsed()))) {
        }
    }
    // True once a read reports the end of the port (0 or EIO): the modem has gone.
    bool WaitForEnd(int timeoutMs) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                char buf[4096];
                const ssize_t n = ::read(fd_, buf, sizeof buf);
                if (n == 0 || (n < 0 && errno == EIO)) {
                    return true;
                }
                if (n > 0) {
                    data_.append(buf, n);
                }
            }
        }
        return false;
    }

  private:
    // One poll and read; false when the port has ended or nothing came within `ms`.
    bool ReadOnce(int ms) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) {
            return false;
        }
        char buf[65536];
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0) {
            data_.append(buf, n);
            return true;
        }
        return n < 0 && errno == EAGAIN;
    }

    int fd_ = -1;
    QByteArray data_;
};

QStringList Kinds(const QList<QJsonObject>& events) {
    QStringList out;
    for (const QJsonObject& e : events) {
        out << e.value("kind").toString();
    }
    return out;
}

QStringList Field(const QList<QJsonObject>& events, const char* key) {
    QStringList out;
    for (const QJsonObject& e : events) {
        out << e.value(key).toVariant().toString();
    }
    return out;
}

// CPU time the process has used, in clock ticks.
qint64 CpuTicks(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray stat = f.readAll();
    // Fields after the command name, which sits in parentheses and may hold blanks.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();  // utime + stime
}

const QStringList kFast = {"--dial-delay", "50", "--tone-delay", "10"};

}  // namespace

class TestModemSim : public QObject {
    Q_OBJECT

  private slots:
    void atzEchoAndFramingByteForByte();
    void exchanges_data();
    void exchanges();
    void dialAnswersAfterDelayAndLogsNumber();
    void tonesTakeToneDelayAndAreLostDuringPrompt();
    void splitSendsResultInTwoPieces();
    void silentAnswersNothing();
    void garbageNeverFormsAResult();
    void closingHangsUpAndReopenStartsClean();
    void exitOnClosesThePort();
    void babbleDoesNotBlockTheSimulator();
    void floodIsDeliveredWhileInputGoesOn();
};

void TestModemSim::atzEchoAndFramingByteForByte() {
    ModemSim sim(kFast);
    QVERIFY(sim.Start());
    QVERIFY(QFileInfo(sim.Device()).isSymLink());

    // The simulator itself makes the line raw: a client that sets nothing gets bytes unchanged.
    Client c;
    QVERIFY(c.Open(sim.Device(), false));
    termios t{};
    QCOMPARE(tcgetattr(c.Fd(), &t), 0);
    QCOMPARE(t.c_lflag & (ECHO | ICANON), tcflag_t(0));
    QCOMPARE(t.c_iflag & (ICRNL | INLCR), tcflag_t(0));
    QCOMPARE(t.c_oflag & OPOST, tcflag_t(0));

    QVERIFY(c.Write("ATZ\r"));
    QVERIFY(c.ReadAtLeast(10));
    c.ReadFor(100);
    QCOMPARE(c.Data(), QByteArray("ATZ\r\r\nOK\r\n"));

    QVERIFY(sim.WaitForEvent("result"));
    QCOMPARE(Kinds(sim.Transcript()), QStringList({"port", "rx", "tx", "command", "result", "tx"}));
    QCOMPARE(sim.Events("port").value(0).value("state").toString(), QString("opened"));
    QCOMPARE(sim.Commands(), QStringList{"ATZ"});
    QCOMPARE(sim.Received(), QByteArray("ATZ\r"));
    QCOMPARE(Field(sim.Events("result"), "text"), QStringList{"OK"});
    QCOMPARE(Field(sim.Events("tx"), "data"), QStringList({"ATZ\r", "\r\nOK\r\n"}));
    for (const QJsonObject& e : sim.Transcript()) {
        QVERIFY(e.value("t_ms").isDouble());
    }
}

void TestModemSim::exchanges_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray ok = "\r\nOK\r\n";
    const QByteArray error = "\r\nERROR\r\n";
    QTest::newRow("echo off") << QStringList{} << QByteArray("ATE0\rAT\r") << "ATE0\r" + ok + ok;
    QTest::newRow("numeric results")
        << QStringList{} << QByteArray("ATV0\rAT\rATJ\r") << QByteArray("ATV0\r0\rAT\r0\rATJ\r4\r");
    QTest::newRow("Z restores echo and verbose")
        << QStringList{} << QByteArray("ATE0V0\rATZ\rAT\r") << "ATE0V0\r0\r" + ok + "AT\r" + ok;
    QTest::newRow("Z keeps the configured echo")
        << QStringList{"--echo", "0"} << QByteArray("ATZ\rAT\r") << ok + ok;
    QTest::newRow("configured numeric")
        << QStringList{"--verbose", "0"} << QByteArray("ATZ\r") << QByteArray("ATZ\r0\r");
    QTest::newRow("lower case and many commands")
        << QStringList{} << QByteArray("at e1 v1 q0 x4 m0 l0 &d2 s0=0 h0\r")
        << "at e1 v1 q0 x4 m0 l0 &d2 s0=0 h0\r" + ok;
    QTest::newRow("unknown letter") << QStringList{} << QByteArray("ATJ\r") << "ATJ\r" + error;
    QTest::newRow("bad value") << QStringList{} << QByteArray("ATE2\r") << "ATE2\r" + error;
    QTest::newRow("register") << QStringList{} << QByteArray("ATS7=45S7?\r")
                              << "ATS7=45S7?\r\r\n045\r\n" + ok;
    QTest::newRow("lines without AT are ignored")
        << QStringList{} << QByteArray("HELLO\r\rA\rAT\r") << "HELLO\r\rA\rAT\r" + ok;
    QTest::newRow("backspace") << QStringList{} << QByteArray("ATJ\bZ\r") << "ATJ\bZ\r" + ok;
    QTest::newRow("line feed after CR")
        << QStringList{} << QByteArray("AT\r\nAT\r\n") << "AT\r" + ok + "\nAT\r" + ok + "\n";

    QTest::newRow("dial") << QStringList{} << QByteArray("ATDT016811234567;\r")
                          << "ATDT016811234567;\r" + ok;
    QTest::newRow("dial without semicolon")
        << QStringList{} << QByteArray("ATDT0168\rAT\r") << "ATDT0168\r\r\nNO CARRIER\r\nAT\r" + ok;
    QTest::newRow("tones without semicolon end the call")
        << QStringList{} << QByteArray("ATD1;\rATD5\rATD6;\r")
        << "ATD1;\r" + ok + "ATD5\r\r\nNO CARRIER\r\nATD6;\r" + ok;
    QTest::newRow("connect text") << QStringList{"--connect-text", "CONNECT 2400"}
                                  << QByteArray("ATD1;\r")
                                  << QByteArray("ATD1;\r\r\nCONNECT 2400\r\n");
    QTest::newRow("on-dial busy") << QStringList{"--on-dial", "busy"} << QByteArray("ATD1;\r")
                                  << QByteArray("ATD1;\r\r\nBUSY\r\n");
    QTest::newRow("on-dial no-carrier")
        << QStringList{"--on-dial", "no-carrier"} << QByteArray("ATD1;\r")
        << QByteArray("ATD1;\r\r\nNO CARRIER\r\n");
    QTest::newRow("on-dial no-dialtone")
        << QStringList{"--on-dial", "no-dialtone"} << QByteArray("ATD1;\r")
        << QByteArray("ATD1;\r\r\nNO DIALTONE\r\n");
    QTest::newRow("on-dial no-answer")
        << QStringList{"--on-dial", "no-answer"} << QByteArray("ATD1;\r")
        << QByteArray("ATD1;\r\r\nNO ANSWER\r\n");
    QTest::newRow("on-dial error")
        << QStringList{"--on-dial", "error"} << QByteArray("ATD1;\r") << "ATD1;\r" + error;
    // A failed dial leaves the line on-hook: the next dial is a new call, failing again.
    QTest::newRow("on-dial busy, numeric, twice")
        << QStringList{"--on-dial", "busy"} << QByteArray("ATV0\rATD1;\rATD1;\r")
        << QByteArray("ATV0\r0\rATD1;\r7\rATD1;\r7\r");

    QTest::newRow("error-on") << QStringList{"--error-on", "2"} << QByteArray("AT\rXX\rAT\rAT\r")
                              << "AT\r" + ok + "XX\rAT\r" + error + "AT\r" + ok;
    QTest::newRow("lowercase") << QStringList{"--lowercase"} << QByteArray("ATZ\rATJ\r")
                               << QByteArray("ATZ\r\r\nok\r\nATJ\r\r\nerror\r\n");
    QTest::newRow("reply delay") << QStringList{"--reply-delay", "30"} << QByteArray("AT\rAT\r")
                                 << "AT\r" + ok + "AT\r" + ok;
    QTest::newRow("strict takes formatting")
        << QStringList{"--strict"} << QByteArray("ATDT(0168) 1-2;\r") << "ATDT(0168) 1-2;\r" + ok;
    QTest::newRow("strict rejects letters")
        << QStringList{"--strict"} << QByteArray("ATDTU12;\r") << "ATDTU12;\r" + error;
    QTest::newRow("strict rejects modifiers inside")
        << QStringList{"--strict"} << QByteArray("ATDT01,2W3;\r") << "ATDT01,2W3;\r" + error;
    QTest::newRow("lenient ignores them")
        << QStringList{} << QByteArray("ATDTU01,2W3!@;\r") << "ATDTU01,2W3!@;\r" + ok;
}

// Each input goes out in one write: the simulator works through it line by line, holding back
// later lines (and their echo) while a command is still running.
void TestModemSim::exchanges() {
    QFETCH(QStringList, options);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);

    ModemSim sim(kFast + options);
    QVERIFY(sim.Start());
    Client c;
    QVERIFY(c.Open(sim.Device()));
    QVERIFY(c.Write(input));
    c.ReadAtLeast(expected.size());
    c.ReadFor(100);
    QCOMPARE(c.Data(), expected);
    QCOMPARE(sim.Received(), input);
}

void TestModemSim::dialAnswersAfterDelayAndLogsNumber() {
    ModemSim sim({"--dial-delay", "300"});
    QVERIFY(sim.Start());
    Client c;
    QVERIFY(c.Open(sim.Device()));

    QElapsedTimer t;
    t.start();
    QVERIFY(c.Write("ATDT(0168) 11-234 567;\r"));
    QVERIFY(c.ReadUntilContains("OK\r\n"));
    QVERIFY2(t.elapsed() >= 295, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(c.Data(), QByteArray("ATDT(0168) 11-234 567;\r\r\nOK\r\n"));

    const QList<QJsonObject> dial = sim.Events("dial");
    QCOMPARE(dial.size(), 1);
    QCOMPARE(dial[0].value("number").toString(), QString("016811234567"));
    QCOMPARE(dial[0].value("raw").toString(), QString("T(0168) 11-234 567;"));
    const QList<QJsonObject> connect = sim.Events("connect");
    QCOMPARE(connect.size(), 1);
    QVERIFY(connect[0].value("t_ms").toInteger() - dial[0].value("t_ms").toInteger() >= 299);
    QVERIFY(sim.Events("hangup").isEmpty());

    QVERIFY(c.Write("ATH0\r"));
    QVERIFY(c.ReadUntilContains("ATH0\r\r\nOK\r\n"));
    QCOMPARE(Field(sim.Events("hangup"), "reason"), QStringList{"ATH"});
    // On-hook already: nothing more to hang up.
    QVERIFY(c.Write("ATZ\r"));
    QVERIFY(c.ReadUntilContains("ATZ\r\r\nOK\r\n"));
    QCOMPARE(sim.Events("hangup").size(), 1);
}

void TestModemSim::tonesTakeToneDelayAndAreLostDuringPrompt() {
    const int prompt = 400;
    ModemSim sim(
        {"--dial-delay", "20", "--tone-delay", "40", "--prompt-ms", QString::number(prompt)});
    QVERIFY(sim.Start());
    Client c;
    QVERIFY(c.Open(sim.Device()));
    QVERIFY(c.Write("ATDT0168;\r"));
    QVERIFY(c.ReadUntilContains("OK\r\n"));
    QElapsedTimer sinceConnect;
    sinceConnect.start();
    c.Take();

    // Straight into the prompt: the network does not hear these.
    QElapsedTimer t;
    t.start();
    QVERIFY(c.Write("ATDT12#;\r"));
    QVERIFY(c.ReadUntilContains("OK\r\n"));
    QVERIFY2(t.elapsed() >= 118, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(c.Take(), QByteArray("ATDT12#;\r\r\nOK\r\n"));

    // Nothing to send: answered at once.
    QVERIFY(c.Write("ATDT;\r"));
    QVERIFY(c.ReadUntilContains("OK\r\n"));
    c.Take();

    QThread::msleep(std::max<qint64>(0, prompt + 100 - sinceConnect.elapsed()));
    QVERIFY(c.Write("ATDT9;\r"));
    QVERIFY(c.ReadUntilContains("OK\r\n"));

    const QList<QJsonObject> tones = sim.Events("tone");
    QCOMPARE(Field(tones, "digit"), QStringList({"1", "2", "#", "9"}));
    QCOMPARE(Field(tones, "lost"), QStringList({"true", "true", "true", "false"}));
    for (const QJsonObject& tone : tones) {
        QCOMPARE(tone.value("lost").toBool(), tone.value("since_connect_ms").toInteger() < prompt);
    }
    QVERIFY(tones[1].value("t_ms").toInteger() - tones[0].value("t_ms").toInteger() >= 39);
    QVERIFY(tones[2].value("since_connect_ms").toInteger() -
                tones[1].value("since_connect_ms").toInteger() >=
            39);
    // The tones do not start a new call.
    QCOMPARE(sim.Events("dial").size(), 1);
    QCOMPARE(sim.Events("connect").size(), 1);
}

void TestModemSim::splitSendsResultInTwoPieces() {
    ModemSim sim({"--split", "300"});
    QVERIFY(sim.Start());
    Client c;
    QVERIFY(c.Open(sim.Device()));
    QVERIFY(c.Write("AT\r"));
    QVERIFY(c.ReadUntilContains("O"));
    QCOMPARE(c.Take(), QByteArray("AT\r\r\nO"));
    QVERIFY(c.ReadUntilContains("\r\n"));
    QCOMPARE(c.Take(), QByteArray("K\r\n"));

    const QList<QJsonObject> tx = sim.Events("tx");
    QCOMPARE(Field(tx, "data"), QStringList({"AT\r", "\r\nO", "K\r\n"}));
    QVERIFY(tx[2].value("t_ms").toInteger() - tx[1].value("t_ms").toInteger() >= 299);
    QCOMPARE(Field(sim.Events("result"), "text"), QStringList{"OK"});
}

void TestModemSim::silentAnswersNothing() {
    ModemSim sim({"--silent", "--dial-delay", "10"});
    QVERIFY(sim.Start());
    Client c;
    QVERIFY(c.Open(sim.Device()));
    QVERIFY(c.Write("ATZ\rATDT1;\r"));
    QVERIFY(sim.WaitForEvent("command", 2));
    c.ReadFor(300);
    QCOMPARE(c.Data(), QByteArray());
    QCOMPARE(sim.Commands(), QStringList({"ATZ", "ATDT1;"}));
    QVERIFY(sim.Events("tx").isEmpty());
    QVERIFY(sim.Events("result").isEmpty());
    QVERIFY(sim.Events("dial").isEmpty());
}

void TestModemSim::garbageNeverFormsAResult() {
    ModemSim sim({"--garbage-on", "2"});
    QVERIFY(sim.Start());
    Client c;
    QVERIFY(c.OpenAndReset(sim.Device()));

    QVERIFY(c.Write("AT\r"));
    QVERIFY(c.ReadAtLeast(3 + 64));
    c.ReadFor(100);
    const QByteArray data = c.Take();
    QCOMPARE(data.size(), 3 + 64);
    QVERIFY(data.startsWith("AT\r"));
    const QByteArray garbage = data.mid(3).toUpper();
    QVERIFY(garbage.contains('\r') || garbage.contains('\n'));
    for (const char* word : {"OK", "NO CARRIER", "ERROR", "NO DIALTONE", "BUSY", "NO ANSWER"}) {
        QVERIFY2(!garbage.contains(word), word);
    }
    QVERIFY(sim.Events("result").size() == 1);

    // Only that one command: the next is answered normally.
    QVERIFY(c.Write("AT\r"));
    QVERIFY(c.ReadUntilContains("OK\r\n"));
    QCOMPARE(c.Take(), QByteArray("AT\r\r\nOK\r\n"));
}

void TestModemSim::closingHangsUpAndReopenStartsClean() {
    ModemSim sim(kFast);
    QVERIFY(sim.Start());
    {
        Client c;
        QVERIFY(c.Open(sim.Device()));
        QVERIFY(c.Write("ATZ\rATDT0168123;\r"));
        QVERIFY(c.ReadUntilContains("ATDT0168123;\r\r\nOK\r\n"));
    }
    QVERIFY(sim.WaitForEvent("hangup"));
    QCOMPARE(Field(sim.Events("hangup"), "reason"), QStringList{"port closed"});
    QVERIFY(sim.WaitForEvent("port", 2));

    // Nobody on the port: the simulator waits without spinning.
    const qint64 before = CpuTicks(sim.Pid());
    QThread::msleep(500);
    const qint64 used = CpuTicks(sim.Pid()) - before;
    QVERIFY2(before >= 0 && used < 15, qPrintable(QString::number(used)));

    // A reply the client never read is gone when the next client opens.
    {
        Client c;
        QVERIFY(c.Open(sim.Device()));
        QVERIFY(c.Write("AT\r"));
    }
    QVERIFY(sim.WaitForEvent("result", 3));
    QVERIFY(sim.WaitForEvent("port", 4));

    Client c;
    QVERIFY(c.Open(sim.Device()));
    c.ReadFor(200);
    QCOMPARE(c.Data(), QByteArray());
    QVERIFY(c.Write("ATZ\rATDT0168456;\rATDT#;\r"));
    QVERIFY(c.ReadUntilContains("ATDT#;\r\r\nOK\r\n"));
    QCOMPARE(c.Data(), QByteArray("ATZ\r\r\nOK\r\nATDT0168456;\r\r\nOK\r\nATDT#;\r\r\nOK\r\n"));
    QCOMPARE(Field(sim.Events("dial"), "number"), QStringList({"0168123", "0168456"}));
    QCOMPARE(sim.Events("tone").size(), 1);
    c.Close();
    QVERIFY(sim.WaitForEvent("hangup", 2));
    QCOMPARE(Field(sim.Events("port"), "state"),
             QStringList({"opened", "closed", "opened", "closed", "opened", "closed"}));

    // SIGTERM: a clean exit takes the link away.
    sim.Stop();
    QVERIFY(!QFileInfo(sim.Device()).isSymLink());
}

void TestModemSim::exitOnClosesThePort() {
    ModemSim sim(kFast + QStringList{"--exit-on", "2"});
    QVERIFY(sim.Start());
    Client c;
    QVERIFY(c.OpenAndReset(sim.Device()));
    QVERIFY(c.Write("ATDT0168;\r"));
    QVERIFY(c.WaitForEnd(5000));
    // The echo may or may not get through before the terminal goes; no reply does.
    QVERIFY2(QByteArray("ATDT0168;\r").startsWith(c.Data()), c.Data().constData());
    QCOMPARE(sim.Commands(), QStringList({"ATZ", "ATDT0168;"}));
    QCOMPARE(sim.Events("result").size(), 1);
    QVERIFY(QTest::qWaitFor([&] { return !QFileInfo(sim.Device()).isSymLink(); }, 5000));
}

void TestModemSim::babbleDoesNotBlockTheSimulator() {
    ModemSim sim({"--babble-on", "2"});
    QVERIFY(sim.Start());
    Client c;
    QVERIFY(c.OpenAndReset(sim.Device()));

    QVERIFY(c.Write("AT\r"));
    QVERIFY(c.ReadAtLeast(3 + 100000, 10000));
    const QByteArray data = c.Take();
    QVERIFY(data.startsWith("AT\r"));
    QCOMPARE(data.mid(3).count('~'), data.size() - 3);

    // Stop reading: the terminal fills up, yet the simulator goes on taking input.
    QThread::msleep(200);
    QVERIFY(c.Write("ATH0\r"));
    QVERIFY(sim.WaitForEvent("rx", 3, 3000));
    QCOMPARE(sim.Received(), QByteArray("ATZ\rAT\rATH0\r"));
    QCOMPARE(sim.Events("result").size(), 1);

    c.Close();
    QVERIFY(sim.WaitForEvent("port", 2));
    const QList<QJsonObject> tx = sim.Events("tx");
    QCOMPARE(tx.last().value("what").toString(), QString("babble"));
    QVERIFY(tx.last().value("bytes").toInteger() >= 100000);

    QElapsedTimer t;
    t.start();
    sim.Stop();
    QVERIFY(t.elapsed() < 3000);
    QVERIFY(!QFileInfo(sim.Device()).isSymLink());
}

void TestModemSim::floodIsDeliveredWhileInputGoesOn() {
    const int floodBytes = 300000;
    ModemSim sim({"--flood-on", "2", "--flood-bytes", QString::number(floodBytes)});
    QVERIFY(sim.Start());
    Client c;
    QVERIFY(c.OpenAndReset(sim.Device()));

    // The flood waits in the terminal unread while the next command is taken and answered.
    QVERIFY(c.Write("AT\r"));
    QThread::msleep(100);
    QVERIFY(c.Write("ATE0\r"));
    QVERIFY(sim.WaitForEvent("command", 3, 3000));
    QVERIFY(sim.WaitForEvent("result", 3, 3000));

    QByteArray flood;
    while (flood.size() < floodBytes) {
        flood += "RING\r\n";
    }
    flood.truncate(floodBytes);
    const QByteArray expected = "AT\r" + flood + "\r\nOK\r\nATE0\r\r\nOK\r\n";
    QVERIFY(c.ReadAtLeast(expected.size(), 10000));
    c.ReadFor(100);
    QCOMPARE(c.Data().size(), expected.size());
    QVERIFY(c.Data() == expected);

    bool summarised = false;
    for (const QJsonObject& e : sim.Events("tx")) {
        QVERIFY(!e.value("data").toString().contains("RING"));
        summarised |=
            e.value("what").toString() == "flood" && e.value("bytes").toInteger() == floodBytes;
    }
    QVERIFY(summarised);
}

QTEST_GUILESS_MAIN(TestModemSim)
#include "tst_modemsim.moc"
