// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTest>
#include <optional>

#include "common/programstate.h"

#include "support/scriptedport.h"
#include "support/testsupport.h"
#include "transmission/modemreplies.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

// One wait, WaitForResponse, run to its end in simulated time.
CallOutcome WaitForResponse(ReplyWait& wait, SimulatedTime& time, SerialPort& port,
                            const QString& command, const QString& expected, int limitSeconds) {
    std::optional<CallOutcome> outcome;
    const QMetaObject::Connection c =
        QObject::connect(&wait, &ReplyWait::Ended, [&outcome](CallOutcome o) { outcome = o; });
    wait.Start(port, command, expected, limitSeconds);
    time.RunUntil([&outcome] { return outcome.has_value(); });
    QObject::disconnect(c);
    return outcome.value_or(CallOutcome::Accepted);
}

}  // namespace

class ModemRepliesTest : public QObject {
    Q_OBJECT

  private slots:
    void classifiesReplies_data();
    void classifiesReplies();
    void silentModemRunsIntoLimit();
    void limitSpansMidnight();
    void limitIgnoresClockSteps_data();
    void limitIgnoresClockSteps();
    void cancelWithReplyAlreadyThere();
    void cancelWithoutReply();
    void closedPortIsSilent();
    void floodKeepsBufferBoundedAndStillFindsReply();
    void outcomeTexts_data();
    void outcomeTexts();
    void okAndUnknownLeaveOutcomeText();
};

void ModemRepliesTest::classifiesReplies_data() {
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<int>("outcome");
    QTest::newRow("ok") << QStringList{"\r\nOK\r\n"} << int(CallOutcome::Ok);
    // The reply is cut in the middle of the word, so it can be recognised only in the collected
    // buffer, not in a single read.
    QTest::newRow("ok in two reads") << QStringList{"\r\nO", "K\r\n"} << int(CallOutcome::Ok);
    QTest::newRow("lower case") << QStringList{"\r\nok\r\n"} << int(CallOutcome::Ok);
    // Two replies in one read: the awaited OK must win although NO CARRIER stands before it.
    QTest::newRow("no carrier then ok")
        << QStringList{"\r\nNO CARRIER\r\n\r\nOK\r\n"} << int(CallOutcome::Ok);
    // Neither reply is the awaited one; the outcome is the error, not the BUSY that comes first in
    // the text.
    QTest::newRow("busy and error")
        << QStringList{"\r\nBUSY\r\n\r\nERROR\r\n"} << int(CallOutcome::Error);
    QTest::newRow("no carrier") << QStringList{"\r\nNO CARRIER\r\n"} << int(CallOutcome::NoCarrier);
    QTest::newRow("error") << QStringList{"\r\nERROR\r\n"} << int(CallOutcome::Error);
    QTest::newRow("no dialtone") << QStringList{"\r\nNO DIALTONE\r\n"}
                                 << int(CallOutcome::NoDialtone);
    QTest::newRow("busy") << QStringList{"\r\nbusy\r\n"} << int(CallOutcome::Busy);
    QTest::newRow("no answer") << QStringList{"\r\nNO ANSWER\r\n"} << int(CallOutcome::NoAnswer);
    QTest::newRow("busy split across reads")
        << QStringList{"\r\nBU", "SY\r\n"} << int(CallOutcome::Busy);
}

void ModemRepliesTest::classifiesReplies() {
    QFETCH(QStringList, pieces);
    QFETCH(int, outcome);
    ProgramState state;
    SimulatedTime time(state);
    ScriptedPort port(time.clock);
    ReplyWait wait(time.clock);
    QList<ScriptedPort::Piece> script;
    for (const QString& p : pieces) {
        script.append({100, p});
    }
    port.OnCommand("ATZ", script);
    port.Open();
    const CallOutcome got = WaitForResponse(wait, time, port, "ATZ\r", "OK", 5);
    QCOMPARE(int(got), outcome);
    QCOMPARE(port.Writes(), QStringList{"ATZ\r"});
    QVERIFY(wait.ResponseBuffer().startsWith("ATZ\r"));  // the echo is collected too
    QVERIFY(port.ReadAllMode());
}

void ModemRepliesTest::silentModemRunsIntoLimit() {
    // A connect message is collected but not recognised: the wait runs into its limit, measured
    // on the whole-second clock, so it ends within a second after it.
    ProgramState state;
    SimulatedTime time(state, QDateTime(QDate(2026, 12, 22), QTime(10, 0, 0, 700)));
    ScriptedPort port(time.clock);
    ReplyWait wait(time.clock);
    port.OnCommand("ATDT", {{500, "\r\nCONNECT 2400\r\n"}});
    port.Open();
    QCOMPARE(WaitForResponse(wait, time, port, "ATDT016811234567;\r", "OK", 90),
             CallOutcome::NoResponse);
    QVERIFY2(time.clock.ElapsedMs() >= 90'000 && time.clock.ElapsedMs() <= 91'500,
             qPrintable(QString::number(time.clock.ElapsedMs())));
    QVERIFY(wait.ResponseBuffer().contains("CONNECT 2400"));
    QVERIFY(port.IsOpen());
}

void ModemRepliesTest::limitSpansMidnight() {
    ProgramState state;
    SimulatedTime time(state, QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58)));
    ScriptedPort port(time.clock);
    ReplyWait wait(time.clock);
    port.SetSilent(true);
    port.Open();
    QCOMPARE(WaitForResponse(wait, time, port, "ATZ\r", "OK", 5), CallOutcome::NoResponse);
    QVERIFY(time.clock.ElapsedMs() > 5'000 && time.clock.ElapsedMs() <= 7'000);
}

void ModemRepliesTest::limitIgnoresClockSteps_data() {
    QTest::addColumn<qint64>("stepMs");
    QTest::newRow("back an hour") << qint64(-3'600'000);
    QTest::newRow("forward an hour") << qint64(3'600'000);
    QTest::newRow("back a day") << qint64(-86'400'000);
}

void ModemRepliesTest::limitIgnoresClockSteps() {
    // The wall clock jumps 2 s into a 5-s wait that started on a whole second: the wait still
    // ends 6 s after its start, neither at once nor an hour later.
    QFETCH(qint64, stepMs);
    ProgramState state;
    SimulatedTime time(state, QDateTime(QDate(2026, 10, 25), QTime(2, 59, 58)));
    ScriptedPort port(time.clock);
    ReplyWait wait(time.clock);
    port.SetSilent(true);
    port.Open();
    time.After(2'000, [&] { time.clock.Set(time.clock.Exact().addMSecs(stepMs)); });
    QCOMPARE(WaitForResponse(wait, time, port, "ATZ\r", "OK", 5), CallOutcome::NoResponse);
    QCOMPARE(time.clock.ElapsedMs(), qint64(6'000));
}

void ModemRepliesTest::cancelWithReplyAlreadyThere() {
    ProgramState state;
    SimulatedTime time(state);
    ScriptedPort port(time.clock);
    ReplyWait wait(time.clock);
    port.Open();
    port.Receive("\r\nOK\r\n");  // arrived before the wait's first read
    wait.Cancel();
    QCOMPARE(WaitForResponse(wait, time, port, "ATH0\r", "OK", 20), CallOutcome::Ok);
    QVERIFY(port.IsOpen());
    QVERIFY(wait.CancelRequested());  // takes effect in the next wait
}

void ModemRepliesTest::cancelWithoutReply() {
    ProgramState state;
    SimulatedTime time(state);
    ScriptedPort port(time.clock);
    ReplyWait wait(time.clock);
    port.SetSilent(true);
    port.Open();
    time.After(3'000, [&] { wait.Cancel(); });
    const CallOutcome got = WaitForResponse(wait, time, port, "ATDT#;\r", "OK", 20);
    QCOMPARE(got, CallOutcome::Cancelled);
    QVERIFY(!port.IsOpen());
    QVERIFY(time.clock.ElapsedMs() >= 3'000 && time.clock.ElapsedMs() < 3'100);
    SetOutcomeText(state.Shared.LastOutcome, got);
    QCOMPARE(state.Shared.OutcomeText(), QString("Ruf wurde abgebrochen!"));
}

void ModemRepliesTest::closedPortIsSilent() {
    ProgramState state;
    SimulatedTime time(state);
    ScriptedPort port(time.clock);
    ReplyWait wait(time.clock);
    QCOMPARE(WaitForResponse(wait, time, port, "ATZ\r", "OK", 5), CallOutcome::NoResponse);
    QCOMPARE(port.Writes(), QStringList{"ATZ\r"});
}

void ModemRepliesTest::floodKeepsBufferBoundedAndStillFindsReply() {
    ProgramState state;
    SimulatedTime time(state);
    ScriptedPort port(time.clock);
    ReplyWait wait(time.clock);
    QList<ScriptedPort::Piece> flood;
    const QString ring = QString("RING\r\n").repeated(10'000);
    for (int i = 0; i < 40; ++i) {
        flood.append({1, ring});
    }
    // The reply arrives split exactly where a trim could cut it.
    flood.append({1, "\r\nN"});
    flood.append({1, "O DIALTONE\r\n"});
    port.OnCommand("ATDT", flood);
    port.Open();
    QCOMPARE(WaitForResponse(wait, time, port, "ATDT01681;\r", "OK", 90), CallOutcome::NoDialtone);
    QVERIFY(wait.ResponseBuffer().size() <= ResponseBufferLimit + ring.size() + 32);
}

void ModemRepliesTest::outcomeTexts_data() {
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("text");
    // The rows give plain numbers and not enum names, so a renumbered CallOutcome would fail here.
    QTest::newRow("3") << 3 << "Konnte keine Verbindung herstellen!";
    QTest::newRow("4") << 4 << "Fehler: Modem berichtete Fehler!";
    QTest::newRow("6") << 6 << "Modem konnte keinen Wählton erkennen!";
    QTest::newRow("7") << 7 << "Gegenstelle war besetzt!";
    QTest::newRow("8") << 8 << "Gegenstelle antwortete nicht!";
    QTest::newRow("30000") << 30000 << "Ruf wurde abgebrochen!";
    QTest::newRow("31000") << 31000 << "Modem antwortete nicht!";
}

void ModemRepliesTest::outcomeTexts() {
    QFETCH(int, outcome);
    QFETCH(QString, text);
    ProgramState state;
    SetOutcomeText(state.Shared.LastOutcome, CallOutcome(outcome));
    QCOMPARE(state.Shared.OutcomeText(), text);
}

void ModemRepliesTest::okAndUnknownLeaveOutcomeText() {
    ProgramState state;
    state.Shared.LastOutcome = CallOutcome::Busy;
    SetOutcomeText(state.Shared.LastOutcome, CallOutcome::Ok);
    SetOutcomeText(state.Shared.LastOutcome, CallOutcome(5));
    QCOMPARE(state.Shared.OutcomeText(), QString("Gegenstelle war besetzt!"));
}

QTEST_MAIN(ModemRepliesTest)
#include "tst_modemreplies.moc"
