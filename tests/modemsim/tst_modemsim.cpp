// SPDX-License-Identifier: GPL-3.0-or-later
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
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <cerrno>

#include "support/modemsim.h"

using rufblitz::test::ModemSim;

namespace {

// One client of the simulated port: opens the slave like a serial port, collects what arrives.
class Client {
  public:
    // Ends the session when a Client goes out of scope. Several tests put the client in a block of
    // its own, so that the closing brace is the moment the simulator sees the port close.
    ~Client() { Close(); }

    // Expects a client with no port open, since the old descriptor is overwritten without being
    // closed. O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the
    // test, and O_NONBLOCK makes a read without data fail with EAGAIN instead of hanging the test.
    bool Open(const QString& device, bool makeRaw = true) {
        fd_ = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0) {
            return false;
        }
        // With `makeRaw` false the line settings stay as the simulator left them, which is what
        // the first test wants to look at.
        if (makeRaw) {
            termios t{};
            tcgetattr(fd_, &t);
            cfmakeraw(&t);
            tcsetattr(fd_, TCSANOW, &t);
        }
        // Bytes of an earlier session must not satisfy a wait in this one.
        data_.clear();
        return true;
    }
    // May be called twice: after an explicit Close() the destructor finds -1 and does nothing, so
    // it cannot close a descriptor number that has been reused since.
    void Close() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    int Fd() const { return fd_; }

    // Opens the port and resets the modem ("ATZ"), forgetting the echo and the OK.
    bool OpenAndReset(const QString& device) {
        // The steps stop at the first that fails. The "ATZ" is command 1 of the simulator and its
        // OK is result 1, so tests with options such as "--garbage-on 2" hit the command they send
        // right after this call.
        if (!Open(device) || !Write("ATZ\r") || !ReadUntilContains("OK\r\n")) {
            return false;
        }
        // Without this the OK of the reset would still be in the buffer and would satisfy the next
        // wait for "OK\r\n" at once.
        Take();
        return true;
    }

    bool Write(const QByteArray& bytes) {
        // A partial write counts as failure, as does the -1 of an error; the rest is not sent
        // later.
        return ::write(fd_, bytes.constData(), bytes.size()) == bytes.size();
    }

    // Everything read so far; Take() also forgets it.
    QByteArray Data() const { return data_; }
    // Leaves an empty buffer behind, so sizes and searches in later waits start from zero.
    QByteArray Take() { return std::exchange(data_, {}); }

    // Reads until `done` holds or `timeoutMs` passes; false on timeout or end of the port.
    template <typename Done>
    bool ReadUntil(Done done, int timeoutMs = 5000) {
        // `done` is asked before the first read and gets the whole buffer, so bytes collected
        // earlier count too. Each poll gets what is left of the one time limit: with 5000 ms and
        // 1200 ms gone, the next waits at most 3800 ms, so a slow trickle of bytes cannot stretch
        // the wait.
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
    // Also finds text from earlier replies. A caller that has not called Take() must search for
    // something new, such as the echo of the command together with its result.
    bool ReadUntilContains(const QByteArray& needle, int timeoutMs = 5000) {
        return ReadUntil([&](const QByteArray& d) { return d.contains(needle); }, timeoutMs);
    }
    // `size` is the total in the buffer, echo included, not the number of new bytes.
    bool ReadAtLeast(qsizetype size, int timeoutMs = 5000) {
        return ReadUntil([&](const QByteArray& d) { return d.size() >= size; }, timeoutMs);
    }
    // Collects whatever arrives within `ms`.
    void ReadFor(int ms) {
        // Mostly called once the expected bytes are there, to catch bytes that should not follow.
        // On a quiet line one poll uses up the whole time and its false ends the loop; the end of
        // the port ends it early.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms && ReadOnce(static_cast<int>(ms - t.elapsed()))) {
        }
    }
    // True once a read reports the end of the port (0 or EIO): the modem has gone.
    bool WaitForEnd(int timeoutMs) {
        // Polls in slices of 20 ms, so the time limit is looked at again even when nothing
        // happens. A hang-up wakes poll although only POLLIN is asked for, and the read then tells
        // the end from data.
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
                // What came before the end is kept, so the test can still check how much of the
                // echo got through.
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
        // Poll reports a hang-up as ready too; the read below then gives 0 or an error other than
        // EAGAIN, and the result is false.
        pollfd p{fd_, POLLIN, 0};
        // A timeout (0) and a failed poll (-1) both end the caller's wait.
        if (poll(&p, 1, ms) <= 0) {
            return false;
        }
        char buf[65536];
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0) {
            data_.append(buf, n);
            return true;
        }
        // EAGAIN means the wake-up brought no data but the port is alive: true sends the caller
        // back to check its clock and poll again.
        return n < 0 && errno == EAGAIN;
    }

    // -1 means no port is open; Close() relies on it.
    int fd_ = -1;
    // Everything read since the last Open() or Take().
    QByteArray data_;
};

// The kinds in the order of the list, so that one comparison checks both which events came and
// their sequence.
QStringList Kinds(const QList<QJsonObject>& events) {
    QStringList out;
    for (const QJsonObject& e : events) {
        out << e.value("kind").toString();
    }
    return out;
}

// Going through QVariant turns booleans and numbers into text as well, so "lost" compares as
// "true" or "false". An event without the key gives an empty string and keeps its place in the
// list.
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
    // The process is gone or cannot be read; the caller checks for the negative value before it
    // trusts a difference.
    if (!f.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray stat = f.readAll();
    // Fields after the command name, which sits in parentheses and may hold blanks.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // The cut leaves the process state, field 3 of the line, at index 0, so fields 14 and 15 are
    // found at 11 and 12. A missing field counts as 0.
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();  // utime + stime
}

// Short delays for tests that do not measure time. Further options of a test are appended after
// these.
const QStringList kFast = {"--dial-delay", "50", "--tone-delay", "10"};

}  // namespace

// Each test, and each row of the data-driven one, starts its own simulator, so command counts, the
// service class and the transcript begin afresh and no test depends on the order in which they
// run.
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
    void busyFirstCountsTheCallsOfTheRun();
    void needsFclassStallsTheDialUntilClassOne();
    void helpNamesEveryOptionItTakes();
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
    // ECHO would send the simulator's own output back to it as input and ICANON would hold a reply
    // back until a line end. The next two checks cover the translation of CR and LF and the
    // processing of what the client writes.
    QCOMPARE(t.c_lflag & (ECHO | ICANON), tcflag_t(0));
    QCOMPARE(t.c_iflag & (ICRNL | INLCR), tcflag_t(0));
    QCOMPARE(t.c_oflag & OPOST, tcflag_t(0));

    QVERIFY(c.Write("ATZ\r"));
    // Ten bytes are the echo "ATZ\r" (4) and the framed "\r\nOK\r\n" (6). The 100 ms after it
    // would show anything sent too much.
    QVERIFY(c.ReadAtLeast(10));
    c.ReadFor(100);
    QCOMPARE(c.Data(), QByteArray("ATZ\r\r\nOK\r\n"));

    QVERIFY(sim.WaitForEvent("result"));
    // The echo and the framed result are two separate "tx" events, and the result is logged before
    // the bytes that carry it.
    QCOMPARE(Kinds(sim.Transcript()), QStringList({"port", "rx", "tx", "command", "result", "tx"}));
    QCOMPARE(sim.Events("port").value(0).value("state").toString(), QString("opened"));
    QCOMPARE(sim.Commands(), QStringList{"ATZ"});
    QCOMPARE(sim.Received(), QByteArray("ATZ\r"));
    QCOMPARE(Field(sim.Events("result"), "text"), QStringList{"OK"});
    QCOMPARE(Field(sim.Events("tx"), "data"), QStringList({"ATZ\r", "\r\nOK\r\n"}));
    // The timing tests subtract these values, and a missing number would read as 0 there without
    // an error.
    for (const QJsonObject& e : sim.Transcript()) {
        QVERIFY(e.value("t_ms").isDouble());
    }
}

void TestModemSim::exchanges_data() {
    // A row holds extra options, the bytes sent in one go, and every byte that must come back,
    // echo included.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray ok = "\r\nOK\r\n";
    const QByteArray error = "\r\nERROR\r\n";
    // The line that turns the echo off is still echoed itself, because its echo goes out before
    // the command is carried out. The AT after it gets just the result.
    QTest::newRow("echo off") << QStringList{} << QByteArray("ATE0\rAT\r") << "ATE0\r" + ok + ok;
    // V0 already applies to its own reply: a digit and a CR without the framing line ends. OK is 0
    // and ERROR is 4 here; further down BUSY is 7 and NO CARRIER is 3.
    QTest::newRow("numeric results")
        << QStringList{} << QByteArray("ATV0\rAT\rATJ\r") << QByteArray("ATV0\r0\rAT\r0\rATJ\r4\r");
    // The ATZ is not echoed, as the echo is still off when it arrives, but its own result is
    // already in words again.
    QTest::newRow("Z restores echo and verbose")
        << QStringList{} << QByteArray("ATE0V0\rATZ\rAT\r") << "ATE0V0\r0\r" + ok + "AT\r" + ok;
    // Z goes back to the settings given at the start, not to fixed ones: with "--echo 0" neither
    // line is echoed.
    QTest::newRow("Z keeps the configured echo")
        << QStringList{"--echo", "0"} << QByteArray("ATZ\rAT\r") << ok + ok;
    QTest::newRow("configured numeric")
        << QStringList{"--verbose", "0"} << QByteArray("ATZ\r") << QByteArray("ATZ\r0\r");
    QTest::newRow("lower case and many commands")
        << QStringList{} << QByteArray("at e1 v1 q0 x4 m0 l0 &d2 s0=0 h0\r")
        << "at e1 v1 q0 x4 m0 l0 &d2 s0=0 h0\r" + ok;
    QTest::newRow("unknown letter") << QStringList{} << QByteArray("ATJ\r") << "ATJ\r" + error;
    QTest::newRow("bad value") << QStringList{} << QByteArray("ATE2\r") << "ATE2\r" + error;
    // The register is read back in the same line that sets it, as three digits: 45 comes back as
    // 045, framed as information text ahead of the OK.
    QTest::newRow("register") << QStringList{} << QByteArray("ATS7=45S7?\r")
                              << "ATS7=45S7?\r\r\n045\r\n" + ok;
    // "HELLO", the empty line and a lone "A" are echoed but get no result, not even ERROR.
    QTest::newRow("lines without AT are ignored")
        << QStringList{} << QByteArray("HELLO\r\rA\rAT\r") << "HELLO\r\rA\rAT\r" + ok;
    // The backspace removes the J, so the command is ATZ and succeeds, while the echo still
    // repeats each byte as it was typed.
    QTest::newRow("backspace") << QStringList{} << QByteArray("ATJ\bZ\r") << "ATJ\bZ\r" + ok;
    // The LF arrives while the first AT is being worked on, so its echo comes after the OK. It
    // must not spoil the AT that follows it.
    QTest::newRow("line feed after CR")
        << QStringList{} << QByteArray("AT\r\nAT\r\n") << "AT\r" + ok + "\nAT\r" + ok + "\n";

    QTest::newRow("dial") << QStringList{} << QByteArray("ATDT016811234567;\r")
                          << "ATDT016811234567;\r" + ok;
    // Without the semicolon the modem does not go back to taking commands during the call; here
    // the call ends with NO CARRIER, and the next line is answered again.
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

    // Just lines starting with AT are counted: the first AT is 1, XX is skipped, the next AT is 2
    // and fails, and the one after it is answered normally.
    QTest::newRow("error-on") << QStringList{"--error-on", "2"} << QByteArray("AT\rXX\rAT\rAT\r")
                              << "AT\r" + ok + "XX\rAT\r" + error + "AT\r" + ok;
    // The option changes the results, not the echo.
    QTest::newRow("lowercase") << QStringList{"--lowercase"} << QByteArray("ATZ\rATJ\r")
                               << QByteArray("ATZ\r\r\nok\r\nATJ\r\r\nerror\r\n");
    // The delay must not change the bytes or their order: the second AT is echoed after the first
    // OK.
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

    // Settings a program may send before dialling: accepted, none changes the dialogue.
    QTest::newRow("&D2 alone") << QStringList{} << QByteArray("AT&D2\r") << "AT&D2\r" + ok;
    QTest::newRow("& commands in a row")
        << QStringList{} << QByteArray("AT&F&C1&D2&K0\r") << "AT&F&C1&D2&K0\r" + ok;
    QTest::newRow("& without a letter") << QStringList{} << QByteArray("AT&\r") << "AT&\r" + error;

    // Identification: one line of text, framed like any information text, then the result.
    QTest::newRow("ATI and ATI0") << QStringList{} << QByteArray("ATI\rATI0\r")
                                  << "ATI\r\r\nmodemsim\r\n" + ok + "ATI0\r\r\nmodemsim\r\n" + ok;
    QTest::newRow("ATI3 version") << QStringList{} << QByteArray("ATI3\r")
                                  << "ATI3\r\r\nmodemsim 1.1\r\n" + ok;
    QTest::newRow("ATI4 description")
        << QStringList{} << QByteArray("ATI4\r")
        << "ATI4\r\r\nHayes modem simulator with a paging network\r\n" + ok;
    // In numeric mode the information text loses the CR LF in front of it but keeps the one behind
    // it, and the result is a digit.
    QTest::newRow("ATI3 numeric") << QStringList{} << QByteArray("ATV0\rATI3\r")
                                  << QByteArray("ATV0\r0\rATI3\rmodemsim 1.1\r\n0\r");
    QTest::newRow("ATI unknown numbers") << QStringList{} << QByteArray("ATI1\rATI9\rATI10\r")
                                         << "ATI1\r" + error + "ATI9\r" + error + "ATI10\r" + error;

    // The service class without --needs-fclass: taken anywhere in a line, kept over ATZ.
    QTest::newRow("fclass set and asked")
        << QStringList{} << QByteArray("AT+FCLASS?\rAT+FCLASS=1\rATZ\rAT+FCLASS?\r")
        << "AT+FCLASS?\r\r\n0\r\n" + ok + "AT+FCLASS=1\r" + ok + "ATZ\r" + ok +
               "AT+FCLASS?\r\r\n1\r\n" + ok;
    QTest::newRow("fclass back to 0, lower case")
        << QStringList{} << QByteArray("at+fclass=1\rat+fclass=0\rat+fclass?\r")
        << "at+fclass=1\r" + ok + "at+fclass=0\r" + ok + "at+fclass?\r\r\n0\r\n" + ok;
    QTest::newRow("fclass range") << QStringList{} << QByteArray("AT+FCLASS=?\r")
                                  << "AT+FCLASS=?\r\r\n0,1\r\n" + ok;
    QTest::newRow("fclass bad values")
        << QStringList{} << QByteArray("AT+FCLASS=2\rAT+FCLASS\rAT+FCLASS=\rAT+FCLASSX=1\rAT+GMI\r")
        << "AT+FCLASS=2\r" + error + "AT+FCLASS\r" + error + "AT+FCLASS=\r" + error +
               "AT+FCLASSX=1\r" + error + "AT+GMI\r" + error;
    // The rest of the line after the semicolon is carried out too: E0 switches the echo off, so
    // the query that follows is not echoed but reports class 1.
    QTest::newRow("fclass with other commands")
        << QStringList{} << QByteArray("ATZ+FCLASS=1;E0\rAT+FCLASS?\r")
        << "ATZ+FCLASS=1;E0\r" + ok + "\r\n1\r\n" + ok;
    QTest::newRow("fclass without option, dial answered")
        << QStringList{} << QByteArray("ATDT0168;\r") << "ATDT0168;\r" + ok;

    // --needs-fclass: a dial ending in ";" gets nothing, not even the echo of later lines,
    // until AT+FCLASS=1 came on a line of its own.
    const QStringList needs{"--needs-fclass"};
    // The expected bytes end with the echo of the dial. The AT behind it is neither echoed nor
    // answered, though it still counts as received.
    QTest::newRow("needs-fclass stalls the dial")
        << needs << QByteArray("ATZ\rATDT0168;\rAT\r") << "ATZ\r" + ok + "ATDT0168;\r";
    QTest::newRow("needs-fclass, class 1 first")
        << needs << QByteArray("AT+FCLASS=1\rATDT0168;\rATDT12#;\r")
        << "AT+FCLASS=1\r" + ok + "ATDT0168;\r" + ok + "ATDT12#;\r" + ok;
    QTest::newRow("needs-fclass, ATZ keeps class 1")
        << needs << QByteArray("AT+FCLASS=1\rATZ\rATD1;\r")
        << "AT+FCLASS=1\r" + ok + "ATZ\r" + ok + "ATD1;\r" + ok;
    // Blanks and a closing semicolon do not stop the line from counting as one of its own.
    QTest::newRow("needs-fclass, trailing blank and semicolon")
        << needs << QByteArray("AT +FCLASS=1 ;\rATD1;\r")
        << "AT +FCLASS=1 ;\r" + ok + "ATD1;\r" + ok;
    // Both lines are refused as a whole: the class query still says 0, its echo shows that E0 had
    // no effect either, and the dial stalls.
    QTest::newRow("needs-fclass, combined is an error and changes nothing")
        << needs << QByteArray("ATZ+FCLASS=1\rAT+FCLASS=1;E0\rAT+FCLASS?\rATD1;\r")
        << "ATZ+FCLASS=1\r" + error + "AT+FCLASS=1;E0\r" + error + "AT+FCLASS?\r\r\n0\r\n" + ok +
               "ATD1;\r";
    // The class is looked at for each dial line, so going back to 0 stalls even the tones of a
    // call that is already up.
    QTest::newRow("needs-fclass, class 0 again stalls the tones")
        << needs << QByteArray("AT+FCLASS=1\rATD1;\rAT+FCLASS=0\rATD2;\rAT\r")
        << "AT+FCLASS=1\r" + ok + "ATD1;\r" + ok + "AT+FCLASS=0\r" + ok + "ATD2;\r";
    // Without the closing semicolon the dial is not held up, even in class 0.
    QTest::newRow("needs-fclass, dial without semicolon answered")
        << needs << QByteArray("ATD1\rAT\r") << "ATD1\r\r\nNO CARRIER\r\nAT\r" + ok;

    // --busy-first: calls end BUSY as with --on-dial busy, then go through.
    QTest::newRow("busy-first 2") << QStringList{"--busy-first", "2"}
                                  << QByteArray("ATD1;\rATD1;\rATD1;\rATD2;\r")
                                  << "ATD1;\r\r\nBUSY\r\nATD1;\r\r\nBUSY\r\nATD1;\r" + ok +
                                         "ATD2;\r" + ok;
    // The 7 is the one busy call. The 3 is NO CARRIER, the normal end of a dial without a
    // semicolon, and so shows that the second call went through.
    QTest::newRow("busy-first, numeric, no semicolon")
        << QStringList{"--busy-first", "1"} << QByteArray("ATV0\rATD1\rATD1\r")
        << QByteArray("ATV0\r0\rATD1\r7\rATD1\r3\r");
    // The strict check refuses "U1" before any call is made, so the single busy signal is still
    // there for the next dial, and the one after that connects.
    QTest::newRow("busy-first, a rejected dial is no call")
        << QStringList{"--busy-first", "1", "--strict"} << QByteArray("ATDU1;\rATD1;\rATD1;\r")
        << "ATDU1;\r" + error + "ATD1;\r\r\nBUSY\r\nATD1;\r" + ok;
    QTest::newRow("busy-first 0") << QStringList{"--busy-first", "0"} << QByteArray("ATD1;\r")
                                  << "ATD1;\r" + ok;
    // --busy-number: one line of a group is busy, every time; the others go through.
    QTest::newRow("busy-number") << QStringList{"--busy-number", "2222"}
                                 << QByteArray(
                                        "ATDT01681111;\rATH0\rATDT016812222;\rATDT99912222;\r")
                                 << "ATDT01681111;\r" + ok + "ATH0\r" + ok +
                                        "ATDT016812222;\r\r\nBUSY\r\nATDT99912222;\r\r\nBUSY\r\n";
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
    // The result is not checked on purpose: if bytes are missing, the comparison below fails and
    // shows what did arrive.
    c.ReadAtLeast(expected.size());
    c.ReadFor(100);
    QCOMPARE(c.Data(), expected);
    // Lines held back behind a stalled dial must be here as well: the simulator goes on reading
    // even when it does not answer.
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
    // The clock here is not the simulator's, so 5 ms of the 300 are allowed for the difference.
    QVERIFY2(t.elapsed() >= 295, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(c.Data(), QByteArray("ATDT(0168) 11-234 567;\r\r\nOK\r\n"));

    const QList<QJsonObject> dial = sim.Events("dial");
    QCOMPARE(dial.size(), 1);
    // The logged number is reduced to its digits; "raw" keeps all that followed ATD, including the
    // T and the semicolon.
    QCOMPARE(dial[0].value("number").toString(), QString("016811234567"));
    QCOMPARE(dial[0].value("raw").toString(), QString("T(0168) 11-234 567;"));
    const QList<QJsonObject> connect = sim.Events("connect");
    QCOMPARE(connect.size(), 1);
    // Both times are whole milliseconds, so rounding can take 1 ms off the 300.
    QVERIFY(connect[0].value("t_ms").toInteger() - dial[0].value("t_ms").toInteger() >= 299);
    QVERIFY(sim.Events("hangup").isEmpty());

    QVERIFY(c.Write("ATH0\r"));
    // The OK of the dial is still in the buffer, so the search has to include the echo of this
    // command.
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
    // Starts when the client sees the OK, which is a little after the connect itself. A wait
    // counted from here therefore ends later than the same wait counted by the simulator.
    sinceConnect.start();
    c.Take();

    // Straight into the prompt: the network does not hear these.
    QElapsedTimer t;
    t.start();
    QVERIFY(c.Write("ATDT12#;\r"));
    QVERIFY(c.ReadUntilContains("OK\r\n"));
    // Three tones of 40 ms make 120 ms, less 2 ms for the clocks. Tones that get lost take their
    // time all the same.
    QVERIFY2(t.elapsed() >= 118, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(c.Take(), QByteArray("ATDT12#;\r\r\nOK\r\n"));

    // Nothing to send: answered at once.
    QVERIFY(c.Write("ATDT;\r"));
    QVERIFY(c.ReadUntilContains("OK\r\n"));
    c.Take();

    // Waits until 500 ms after the OK, that is 100 ms past the prompt: if 150 ms have gone by, it
    // sleeps 350. The maximum with 0 matters because msleep takes an unsigned number, and a
    // negative one would become a huge wait.
    QThread::msleep(std::max<qint64>(0, prompt + 100 - sinceConnect.elapsed()));
    QVERIFY(c.Write("ATDT9;\r"));
    QVERIFY(c.ReadUntilContains("OK\r\n"));

    const QList<QJsonObject> tones = sim.Events("tone");
    // The empty ATDT; leaves no tone event, so the 9 comes directly after the #.
    QCOMPARE(Field(tones, "digit"), QStringList({"1", "2", "#", "9"}));
    QCOMPARE(Field(tones, "lost"), QStringList({"true", "true", "true", "false"}));
    // The flag must agree with the logged time: below 400 ms the tone is lost, from 400 ms on it
    // is heard.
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
    // The echo "AT\r" holds no O, so this is met by the first piece of the result and not before.
    QVERIFY(c.ReadUntilContains("O"));
    QCOMPARE(c.Take(), QByteArray("AT\r\r\nO"));
    // Take() has removed the CR LF of the first piece, so this waits for the one that closes the
    // second.
    QVERIFY(c.ReadUntilContains("\r\n"));
    QCOMPARE(c.Take(), QByteArray("K\r\n"));

    const QList<QJsonObject> tx = sim.Events("tx");
    QCOMPARE(Field(tx, "data"), QStringList({"AT\r", "\r\nO", "K\r\n"}));
    QVERIFY(tx[2].value("t_ms").toInteger() - tx[1].value("t_ms").toInteger() >= 299);
    // Two pieces on the line are still one result in the transcript.
    QCOMPARE(Field(sim.Events("result"), "text"), QStringList{"OK"});
}

void TestModemSim::silentAnswersNothing() {
    ModemSim sim({"--silent", "--dial-delay", "10"});
    QVERIFY(sim.Start());
    Client c;
    QVERIFY(c.Open(sim.Device()));
    QVERIFY(c.Write("ATZ\rATDT1;\r"));
    // Waiting for the second command proves that both lines were read and worked through; without
    // it, an empty buffer could just mean that the simulator was slow.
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
    // The echo is 3 bytes and the garbage 64; the wait after it would show any byte too many.
    QVERIFY(c.ReadAtLeast(3 + 64));
    c.ReadFor(100);
    const QByteArray data = c.Take();
    QCOMPARE(data.size(), 3 + 64);
    QVERIFY(data.startsWith("AT\r"));
    // Raised to upper case so that a reply in small letters would be found as well.
    const QByteArray garbage = data.mid(3).toUpper();
    QVERIFY(garbage.contains('\r') || garbage.contains('\n'));
    for (const char* word : {"OK", "NO CARRIER", "ERROR", "NO DIALTONE", "BUSY", "NO ANSWER"}) {
        QVERIFY2(!garbage.contains(word), word);
    }
    // This one is the OK of the reset; the garbage is not logged as a result.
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
    // The client's destructor has closed the port in the middle of a call, and that alone has to
    // end the call.
    QVERIFY(sim.WaitForEvent("hangup"));
    QCOMPARE(Field(sim.Events("hangup"), "reason"), QStringList{"port closed"});
    QVERIFY(sim.WaitForEvent("port", 2));

    // Nobody on the port: the simulator waits without spinning.
    const qint64 before = CpuTicks(sim.Pid());
    QThread::msleep(500);
    const qint64 used = CpuTicks(sim.Pid()) - before;
    // At the usual 100 ticks a second a busy loop would use about 50 in the 500 ms, so 15 leaves
    // room for normal work and still shows spinning.
    QVERIFY2(before >= 0 && used < 15, qPrintable(QString::number(used)));

    // A reply the client never read is gone when the next client opens.
    {
        Client c;
        QVERIFY(c.Open(sim.Device()));
        QVERIFY(c.Write("AT\r"));
    }
    // Result 3 is this AT, after those of ATZ and the dial; port event 4 is the second "closed".
    // Opening again sooner could let the new client get the old reply.
    QVERIFY(sim.WaitForEvent("result", 3));
    QVERIFY(sim.WaitForEvent("port", 4));

    Client c;
    QVERIFY(c.Open(sim.Device()));
    // Listens before sending anything, so that whatever arrives here could come just from the
    // session before.
    c.ReadFor(200);
    QCOMPARE(c.Data(), QByteArray());
    QVERIFY(c.Write("ATZ\rATDT0168456;\rATDT#;\r"));
    QVERIFY(c.ReadUntilContains("ATDT#;\r\r\nOK\r\n"));
    QCOMPARE(c.Data(), QByteArray("ATZ\r\r\nOK\r\nATDT0168456;\r\r\nOK\r\nATDT#;\r\r\nOK\r\n"));
    QCOMPARE(Field(sim.Events("dial"), "number"), QStringList({"0168123", "0168456"}));
    // The call is up when the last line arrives, so its # is a tone and not a third dial.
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
    // This is the OK of the reset; the command that ends the simulator has none.
    QCOMPARE(sim.Events("result").size(), 1);
    // The link goes a moment after the terminal has ended, so the test waits for it instead of
    // looking once.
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
    // Everything after the echo is the one filler character: with N bytes read, exactly N - 3 of
    // them must be "~".
    QCOMPARE(data.mid(3).count('~'), data.size() - 3);

    // Stop reading: the terminal fills up, yet the simulator goes on taking input.
    QThread::msleep(200);
    QVERIFY(c.Write("ATH0\r"));
    // The third input after "ATZ" and "AT". It can be logged just if the simulator still reads
    // while its own output is stuck.
    QVERIFY(sim.WaitForEvent("rx", 3, 3000));
    QCOMPARE(sim.Received(), QByteArray("ATZ\rAT\rATH0\r"));
    QCOMPARE(sim.Events("result").size(), 1);

    c.Close();
    QVERIFY(sim.WaitForEvent("port", 2));
    const QList<QJsonObject> tx = sim.Events("tx");
    // The babble is logged as an event with a byte count instead of its data, and it is the last
    // thing sent: the ATH0 was taken in but not answered.
    QCOMPARE(tx.last().value("what").toString(), QString("babble"));
    QVERIFY(tx.last().value("bytes").toInteger() >= 100000);

    QElapsedTimer t;
    t.start();
    sim.Stop();
    // Stopping must not wait for output that nobody will read any more.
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
    // Command 3 and result 3 belong to the ATE0. Both are logged before the client has read a
    // single byte of the flood.
    QVERIFY(sim.WaitForEvent("command", 3, 3000));
    QVERIFY(sim.WaitForEvent("result", 3, 3000));

    QByteArray flood;
    // 300000 is a multiple of the 6 bytes of "RING\r\n", so the loop ends exactly there. The cut
    // after it matters for sizes that are not, where the last line is sent incomplete.
    while (flood.size() < floodBytes) {
        flood += "RING\r\n";
    }
    flood.truncate(floodBytes);
    // The order on the line is fixed: the flood comes before the OK of its own command, and the
    // echo and result of the ATE0 queue up behind both.
    const QByteArray expected = "AT\r" + flood + "\r\nOK\r\nATE0\r\r\nOK\r\n";
    QVERIFY(c.ReadAtLeast(expected.size(), 10000));
    c.ReadFor(100);
    // The sizes are compared first, so that lost or extra bytes are reported as a plain number.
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

// A program that redials a busy line may close and reopen the port in between: the count is the
// run's, and each busy call takes the full dial delay, as a real busy signal does.
void TestModemSim::busyFirstCountsTheCallsOfTheRun() {
    const int dialDelay = 150;
    ModemSim sim({"--busy-first", "2", "--dial-delay", QString::number(dialDelay)});
    QVERIFY(sim.Start());
    // Each session leaves an "opened" and a "closed" event, so the waits in the loop are for 2, 4
    // and 6 port events.
    int sessions = 0;
    for (const QByteArray& expected : {QByteArray("BUSY"), QByteArray("BUSY"), QByteArray("OK")}) {
        {
            Client c;
            QVERIFY(c.OpenAndReset(sim.Device()));
            QVERIFY(c.Write("ATDT0168123;\r"));
            QVERIFY(c.ReadUntilContains(expected + "\r\n"));
            QCOMPARE(c.Take(), "ATDT0168123;\r\r\n" + expected + "\r\n");
        }
        // The simulator has seen the port closed before the next open.
        QVERIFY(sim.WaitForEvent("port", 2 * ++sessions));
    }

    const QList<QJsonObject> dials = sim.Events("dial");
    QCOMPARE(Field(dials, "number"), QStringList({"0168123", "0168123", "0168123"}));
    // Every session contributes the OK of its reset and then the outcome of its dial.
    QCOMPARE(Field(sim.Events("result"), "text"),
             QStringList({"OK", "BUSY", "OK", "BUSY", "OK", "OK"}));
    // The two busy calls are hung up by their result; the third is connected and lasts until the
    // client closes the port.
    QCOMPARE(Field(sim.Events("hangup"), "reason"),
             QStringList({"result", "result", "port closed"}));
    QCOMPARE(sim.Events("connect").size(), 1);
    const QList<QJsonObject> results = sim.Events("result");
    for (int i = 0; i < 3; ++i) {
        // Results 0, 2 and 4 are those of the resets, so dial i belongs to result 2 * i + 1: dial
        // 2 goes with result 5.
        const qint64 took =
            results[2 * i + 1].value("t_ms").toInteger() - dials[i].value("t_ms").toInteger();
        QVERIFY2(took >= dialDelay - 1, qPrintable(QString::number(took)));
    }
}

// The page would wait into its time limit: no result however long the client waits, later
// lines not even echoed, until the client gives up and closes the port.
void TestModemSim::needsFclassStallsTheDialUntilClassOne() {
    ModemSim sim({"--needs-fclass", "--dial-delay", "50", "--tone-delay", "10"});
    QVERIFY(sim.Start());
    {
        Client c;
        QVERIFY(c.OpenAndReset(sim.Device()));
        QVERIFY(c.Write("ATDT0168123;\r"));
        QVERIFY(c.ReadUntilContains("ATDT0168123;\r"));
        // The stall is logged in place of a dial, so from here on the next line is known to arrive
        // while the simulator is holding back.
        QVERIFY(sim.WaitForEvent("stall"));
        QVERIFY(c.Write("ATH0\r"));
        c.ReadFor(500);
        QCOMPARE(c.Data(), QByteArray("ATDT0168123;\r"));
        // The ATH0 has been read but, unlike the two lines before it, is not among the commands.
        QCOMPARE(sim.Received(), QByteArray("ATZ\rATDT0168123;\rATH0\r"));
        QCOMPARE(sim.Commands(), QStringList({"ATZ", "ATDT0168123;"}));
        QCOMPARE(Field(sim.Events("result"), "text"), QStringList{"OK"});
        QVERIFY(sim.Events("dial").isEmpty());
    }
    QVERIFY(sim.WaitForEvent("port", 2));
    QCOMPARE(Field(sim.Events("port"), "state"), QStringList({"opened", "closed"}));

    // The held ATH0 went with the port; class 1 on a line of its own, then the call goes out.
    Client c;
    // Opened without a reset, so that a late echo or reply from the first session would show up in
    // the comparison below.
    QVERIFY(c.Open(sim.Device()));
    QVERIFY(c.Write("AT+FCLASS=1\rATZ\rATDT0168123;\rATDT12#;\r"));
    QVERIFY(c.ReadUntilContains("ATDT12#;\r\r\nOK\r\n"));
    QCOMPARE(c.Data(), QByteArray("AT+FCLASS=1\r\r\nOK\r\nATZ\r\r\nOK\r\n"
                                  "ATDT0168123;\r\r\nOK\r\nATDT12#;\r\r\nOK\r\n"));
    // The list covers both sessions, and the ATH0 is missing from it: the held line was dropped
    // and not carried out after the reopening.
    QCOMPARE(sim.Commands(), QStringList({"ATZ", "ATDT0168123;", "AT+FCLASS=1", "ATZ",
                                          "ATDT0168123;", "ATDT12#;"}));
    QCOMPARE(Field(sim.Events("dial"), "number"), QStringList{"0168123"});
    QCOMPARE(Field(sim.Events("tone"), "digit"), QStringList({"1", "2", "#"}));
    QCOMPARE(sim.Events("stall").size(), 1);
}

// Every option the help text names is one the simulator takes, and the help says nothing of
// options it does not take.
void TestModemSim::helpNamesEveryOptionItTakes() {
    QProcess help;
    help.start(RUFBLITZ_MODEMSIM, {"--help"});
    QVERIFY(help.waitForFinished(5000));
    QCOMPARE(help.exitCode(), 0);
    const QString text = QString::fromUtf8(help.readAllStandardOutput());
    // Matches help lines that start with two blanks and an option, with the placeholder of its
    // value if there is one: "  --busy-first N" would give "--busy-first" and "N". The multiline
    // option lets ^ match at each line and not just at the start of the text.
    const QRegularExpression option(QStringLiteral("^  (--[a-z-]+)(?: (\\S+))?"),
                                    QRegularExpression::MultilineOption);
    QStringList names;
    for (auto it = option.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        names << m.captured(1);
        const QString kind = m.captured(2);
        QStringList args{m.captured(1)};
        // The value has to be one the option accepts, or a good option would look like an unknown
        // one: a kind of call result for WHAT, 1 for numbers and switches, and any text for the
        // rest.
        if (kind == "WHAT") {
            args << "busy";
        } else if (kind == "0|1" || kind == "N" || kind == "MS" || kind == "B") {
            args << "1";
        } else if (!kind.isEmpty()) {
            args << "x";
        }
        // Options are read in order and --help ends the reading: exit 0 only if the option
        // before it was taken.
        QProcess p;
        p.start(RUFBLITZ_MODEMSIM, args << "--help");
        QVERIFY(p.waitForFinished(5000));
        QVERIFY2(p.exitCode() == 0, qPrintable(args.join(' ')));
    }
    // Guards the loop above, which would pass without testing anything if the layout of the help
    // changed and the pattern found no options.
    for (const char* name : {"--busy-first", "--needs-fclass", "--on-dial", "--strict"}) {
        QVERIFY2(names.contains(name), name);
    }
    // The counterpart: a value that is no number, a missing value and a misspelt name must each
    // end with exit code 2, although --help follows. This shows that exit code 0 above really
    // means the option was taken.
    for (const QStringList& bad : {QStringList{"--busy-first", "x"}, QStringList{"--busy-first"},
                                   QStringList{"--needs-fclas"}}) {
        QProcess p;
        p.start(RUFBLITZ_MODEMSIM, QStringList(bad) << "--help");
        QVERIFY(p.waitForFinished(5000));
        QVERIFY2(p.exitCode() == 2, qPrintable(bad.join(' ')));
    }
}

// Runs with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestModemSim)
#include "tst_modemsim.moc"
