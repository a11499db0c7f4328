// SPDX-License-Identifier: GPL-3.0-or-later
// The call itself, without a window, against the scripted modem in simulated time: the setup
// command after the reset, and the trace of the modem dialogue that every call leaves in the
// program directory (LETZTERRUF.TXT), byte for byte.
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <memory>
#include <optional>

#include "common/programstate.h"
#include "storage/log.h"
#include "storage/settings.h"
#include "support/calldriver.h"
#include "support/recordbytes.h"
#include "support/scriptedport.h"
#include "support/testsupport.h"
#include "transmission/callsequence.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

// These texts are compared word for word with OutcomeText(), the log record and the "Ergebnis"
// line of the trace, so a change of wording in the program has to be repeated here.
const QString Accepted = QStringLiteral("Funkruf wurde angenommen");
const QString ModemError = QStringLiteral("Fehler: Modem berichtete Fehler!");
const QString NoResponse = QStringLiteral("Modem antwortete nicht!");
// The leading blank belongs to the text: the part that names the offending input is put directly
// in front of it.
const QString Tail = QStringLiteral(" enthält ein Steuerzeichen! Der Ruf wird nicht gesendet.");

// One call on a fresh program directory whose COM2 is mapped to a USB modem: a page of "123" to
// Anna Muster (1234567) with pulse dialling and PauseRuf 3, or a re-registration of 7654321 to
// 12345 with password 9876.
struct Fixture {
    Fixture() {
        state.Paths.ProgramDirectory = dir.Path();
        dir.Write("Rufblitz.INI", "[Ports]\r\nCOM2=/dev/ttyACM0\r\n");
        LoadSettings(state.Paths.IniPath(), state.Settings);
        state.Settings.Initstring = QStringLiteral("ATDP");
        state.Settings.PauseRuf = 3;
        state.Settings.PauseUmb = 0;
        QObject::connect(&call, &CallSequence::Problem,
                         [this](const QString& message) { problems << message; });
    }

    CallResult Page(const QString& message = QStringLiteral("123")) {
        PageRequest page;
        page.Number = QStringLiteral("1234567");
        page.Message = message;
        page.RecipientName = QStringLiteral("Anna Muster");
        return RunToEnd(call, page, CallSetupFor(state), time.clock);
    }
    CallResult ReRegister(const QString& password = QStringLiteral("9876")) {
        return RunToEnd(
            call,
            ReRegistrationRequest{QStringLiteral("7654321"), password, QStringLiteral("12345")},
            CallSetupFor(state), time.clock);
    }
    // The outcome text of the last call, as the program shows it.
    QString OutcomeText() const {
        return call.LastOutcome() ? OutcomeTextFor(*call.LastOutcome()) : QString();
    }
    // The calls the log holds.
    qsizetype Logged() const { return ReadLog(state.Paths.LogPath()).size(); }
    // "<ms> <text>" for every write, and "<ms> close" for the last close.
    QStringList Writes() const {
        QStringList out;
        for (const ScriptedPort::Event& e : port.Events) {
            if (e.what.startsWith("write:") || e.what == "close") {
                out << QString::number(e.atMs) + ' ' + e.what.mid(e.what == "close" ? 0 : 6);
            }
        }
        return out;
    }
    QByteArray Trace() const { return dir.Read("LETZTERRUF.TXT"); }

    TempProgramDir dir;
    ProgramState state;
    SimulatedTime time{state};
    ScriptedPort port{time.clock};
    CallSequence call{*state.Adapters.Clock, port};
    QStringList problems;
};

// Every line of `trace` ends with LF, and none holds a CR.
bool WholeLinesOnly(const QByteArray& trace) {
    // An empty trace fails as well, because it does not end with LF.
    return trace.endsWith('\n') && !trace.contains('\r');
}

}  // namespace

class CallSequenceTest : public QObject {
    Q_OBJECT

  private slots:
    void setupCommand_data();
    void setupCommand();
    void setupCommandFails_data();
    void setupCommandFails();
    void setupCommandWithControlCharacter_data();
    void setupCommandWithControlCharacter();

    void recordIsWrittenWhenTheDialogueBegins();
    void twoCallsAtOnce();
    void stopEndsTheCallAtOnce_data();
    void stopEndsTheCallAtOnce();

    void tracePage();
    void traceReRegistration_data();
    void traceReRegistration();
    void traceRefusedBeforeDialogue_data();
    void traceRefusedBeforeDialogue();
    void traceShowsRepliesAsReceived();
    void traceKeepsOnlyTheFirstRepliesOfABabblingModem();
    void traceIsRewrittenPerCallUnderTheNameFound();
    void traceThatCannotBeWrittenChangesNothing_data();
    void traceThatCannotBeWrittenChangesNothing();
};

// A setup command costs just the 50 ms until its OK, with no pause of its own: the dial moves from
// 1050 to 1100 and what follows moves by the same 50 ms. In the re-registration the log-in at 1150
// is answered at 1200, and 2 s later, at 3200, the password goes out.
void CallSequenceTest::setupCommand_data() {
    QTest::addColumn<bool>("reRegistration");
    QTest::addColumn<QString>("modeminit");
    QTest::addColumn<QStringList>("writes");

    // Each reply comes 50 ms after its command; 1 s after the reset, 3 s PauseRuf, 2 s after the
    // log-in and after the message.
    const QStringList plain{"0 ATZ\r",       "1050 ATDP016811234567;\r",
                            "4100 ATDT#;\r", "6150 ATDT123#;\r",
                            "8200 ATH0\r",   "8250 close"};
    QTest::newRow("none") << false << "" << plain;
    // A command of blanks counts as none: the expected list is the one without a setup command, so
    // no empty line is sent to the modem.
    QTest::newRow("blanks only") << false << "   " << plain;
    // The setup command right after the reset's pause, the dial at once after its OK.
    QTest::newRow("AT+FCLASS=1")
        << false << "AT+FCLASS=1"
        << QStringList{"0 ATZ\r",       "1050 AT+FCLASS=1\r", "1100 ATDP016811234567;\r",
                       "4150 ATDT#;\r", "6200 ATDT123#;\r",   "8250 ATH0\r",
                       "8300 close"};
    QTest::newRow("blanks trimmed")
        << false << "  AT&D2 "
        << QStringList{"0 ATZ\r",       "1050 AT&D2\r",     "1100 ATDP016811234567;\r",
                       "4150 ATDT#;\r", "6200 ATDT123#;\r", "8250 ATH0\r",
                       "8300 close"};
    QTest::newRow("re-registration")
        << true << "AT+FCLASS=1"
        << QStringList{"0 ATZ\r",       "1050 AT+FCLASS=1\r", "1100 ATDP016807654321;\r",
                       "1150 ATDT#;\r", "3200 ATDT9876#;\r",  "5250 ATDT12345#;\r",
                       "7300 ATH0\r",   "7350 close"};
}

void CallSequenceTest::setupCommand() {
    QFETCH(bool, reRegistration);
    QFETCH(QString, modeminit);
    QFETCH(QStringList, writes);
    Fixture f;
    f.state.Settings.Modeminit = modeminit;
    QStringList statuses;
    // Connected before the call starts, since the first status is reported during Run().
    QObject::connect(&f.call, &CallSequence::StatusChanged,
                     [&](const QString& status) { statuses << status; });

    const CallResult result = reRegistration ? f.ReRegister() : f.Page();

    QCOMPARE(f.Writes(), writes);
    QVERIFY(result.Attempted);
    QCOMPARE(result.Outcome, CallOutcome::Accepted);
    QCOMPARE(f.problems, QStringList());
    // Mirrors the trimming in the call, so that the row with blanks only expects no second
    // initialisation status.
    const bool sent = !modeminit.trimmed().isEmpty();
    // The reset and the setup command report the same status text, so it appears twice in a row
    // when a setup command is sent. The parentheses keep the preprocessor from taking the commas
    // in the braces for further macro arguments.
    QCOMPARE(statuses.mid(0, 2),
             (QStringList{"Modem wird initialisiert",
                          sent ? "Modem wird initialisiert" : "Verbindungsaufbau - Empfänger"}));
}

// The ERROR arrives 40 ms after the command sent at 1050, so the port closes at 1090 and the log
// shows the whole second 10:00:01.
void CallSequenceTest::setupCommandFails_data() {
    QTest::addColumn<QList<ScriptedPort::Piece>>("reply");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<qint64>("closedAtMs");
    QTest::addColumn<QString>("logTime");

    QTest::newRow("ERROR") << QList<ScriptedPort::Piece>{{40, "\r\nERROR\r\n"}} << ModemError
                           << qint64(1090) << "10:00:01";
    // Sent at 10:00:01.050: the limit of 5 whole seconds has passed at 10:00:07, as for ATZ.
    QTest::newRow("no reply") << QList<ScriptedPort::Piece>{} << NoResponse << qint64(7000)
                              << "10:00:07";
}

void CallSequenceTest::setupCommandFails() {
    QFETCH(QList<ScriptedPort::Piece>, reply);
    QFETCH(QString, outcome);
    QFETCH(qint64, closedAtMs);
    QFETCH(QString, logTime);
    Fixture f;
    f.state.Settings.Modeminit = QStringLiteral("AT+FCLASS=1");
    f.port.OnCommand("AT+FCLASS", reply);

    const CallResult result = f.Page();

    // Ended as any step ends: closed, logged with the outcome, nothing dialled.
    QCOMPARE(f.Writes(), (QStringList{"0 ATZ\r", "1050 AT+FCLASS=1\r",
                                      QString::number(closedAtMs) + " close"}));
    QVERIFY(result.Attempted);
    QCOMPARE(f.OutcomeText(), outcome);
    QCOMPARE(f.Logged(), 1);
    QCOMPARE(f.dir.Read("LOG.DAT"), LogRecordBytes("Anna Muster", "22.12.2026", logTime.toLatin1(),
                                                   outcome.toLatin1(), "123"));
    QVERIFY(!f.port.IsOpen());
    QCOMPARE(f.problems, QStringList());
    QVERIFY(f.Trace().endsWith(("  Ergebnis: " + outcome + "\n").toUtf8()));
}

// A CR inside the setting would end the command early and make the modem take "ATS0=1" as a second
// one. The tab row pins down the order of the checks: QString::trimmed() would remove a leading
// tab, yet the setting has to be refused for it.
void CallSequenceTest::setupCommandWithControlCharacter_data() {
    QTest::addColumn<bool>("reRegistration");
    QTest::addColumn<QString>("modeminit");
    QTest::newRow("page") << false << "AT+FCLASS=1\rATS0=1";
    QTest::newRow("re-registration") << true << "AT\x1b";
    QTest::newRow("tab is no blank") << false << "\tAT&D2";
}

void CallSequenceTest::setupCommandWithControlCharacter() {
    QFETCH(bool, reRegistration);
    QFETCH(QString, modeminit);
    Fixture f;
    f.state.Settings.Modeminit = modeminit;

    const CallResult result = reRegistration ? f.ReRegister() : f.Page();

    const QString told = "Die Modem-Initialisierung der Grundeinstellungen" + Tail;
    QCOMPARE(f.problems, QStringList{told});
    QVERIFY(!result.Attempted);
    QCOMPARE(f.Writes(), QStringList());
    for (const ScriptedPort::Event& e : f.port.Events) {
        QVERIFY2(e.what != "open", "the port was opened");
    }
    QVERIFY(f.dir.Read("LOG.DAT").isEmpty());
    QCOMPARE(f.Logged(), 0);
    QVERIFY(f.Trace().endsWith(("   0.000  Ergebnis: " + told + "\n").toUtf8()));
}

// A call killed half-way leaves a whole record that says so: it is written before the first
// command and replaced where it stands when the call ends, also when another call logged its own
// record meanwhile (two modems at once).
void CallSequenceTest::recordIsWrittenWhenTheDialogueBegins() {
    Fixture f;
    const QByteArray begun =
        LogRecordBytes("Anna Muster", "22.12.2026", "10:00:00", "Ruf wurde unterbrochen!", "123");
    const QByteArray other =
        LogRecordBytes("7654321", "22.12.2026", "10:00:03", "Funkruf wurde angenommen", "9");
    QByteArray during;
    f.time.After(3000, [&] {
        during = f.dir.Read("LOG.DAT");
        f.dir.Write("LOG.DAT", during + other);
    });
    f.time.After(0, [&] { QCOMPARE(f.dir.Read("LOG.DAT"), begun); });

    QCOMPARE(f.Page().Outcome, CallOutcome::Accepted);

    QCOMPARE(during, begun);
    QCOMPARE(f.dir.Read("LOG.DAT"), LogRecordBytes("Anna Muster", "22.12.2026", "10:00:08",
                                                   "Funkruf wurde angenommen", "123") +
                                        other);
}

// Two calls on one event loop, each with its own port (a gateway with two modems): each runs
// its own sequence at its own pace, the second cancelled half-way, and each replaces its own
// record in the log, wherever the other's lies.
void CallSequenceTest::twoCallsAtOnce() {
    Fixture f;
    ScriptedPort other(f.time.clock);
    other.OnCommand("ATDP", {{50, "ATDP016817654321;\r"}, {2000, "\r\nOK\r\n"}});
    CallSequence second(*f.state.Adapters.Clock, other);
    std::optional<CallResult> firstEnded;
    std::optional<CallResult> secondEnded;
    connect(&f.call, &CallSequence::Finished, [&](const CallResult& r) { firstEnded = r; });
    connect(&second, &CallSequence::Finished, [&](const CallResult& r) { secondEnded = r; });
    PageRequest page;
    page.Number = QStringLiteral("1234567");
    page.Message = QStringLiteral("123");
    page.RecipientName = QStringLiteral("Anna Muster");
    CallSetup setup = CallSetupFor(f.state);
    // The second begins a second later, on COM3.
    f.call.Start(page, setup);
    f.time.After(1000, [&] {
        setup.Settings.Port = 3;
        second.Start(PageRequest{"7654321", "9", true, QString()}, setup);
    });
    // In its prompt pause (the dial's OK at 4100, PauseRuf until 7100).
    f.time.After(5000, [&] { second.Cancel(); });
    QVERIFY(f.time.RunUntil([&] { return firstEnded && secondEnded; }));

    QCOMPARE(firstEnded->Outcome, CallOutcome::Accepted);
    QCOMPARE(secondEnded->Outcome, CallOutcome::Cancelled);
    QCOMPARE(f.Writes(), (QStringList{"0 ATZ\r", "1050 ATDP016811234567;\r", "4100 ATDT#;\r",
                                      "6150 ATDT123#;\r", "8200 ATH0\r", "8250 close"}));
    QStringList secondWrites;
    for (const ScriptedPort::Event& e : other.Events) {
        if (e.what.startsWith("write:") || e.what == "close" || e.what.startsWith("port:")) {
            secondWrites << QString::number(e.atMs) + ' ' + e.what;
        }
    }
    // The log-in is written when the pause is over, and its wait sees the cancel.
    QCOMPARE(secondWrites,
             (QStringList{"1000 port:3", "1000 write:ATZ\r", "2050 write:ATDP016817654321;\r",
                          "7100 write:ATDT#;\r", "7100 close"}));
    QCOMPARE(
        f.dir.Read("LOG.DAT"),
        LogRecordBytes("Anna Muster", "22.12.2026", "10:00:08", "Funkruf wurde angenommen", "123") +
            LogRecordBytes("7654321", "22.12.2026", "10:00:07", "Ruf wurde abgebrochen!", "9"));
}

// Stop (the program is asked to end): nothing waits for a pause or a limit. In a pause the
// modem listens for commands and hears ATH0 (its OK awaited for a second at most); in a reply
// wait the port is closed at once. Logged as cancelled either way.
void CallSequenceTest::stopEndsTheCallAtOnce_data() {
    QTest::addColumn<qint64>("stopAtMs");
    QTest::addColumn<bool>("hangUpAnswered");
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<QString>("logTime");

    // Pulse dialling: the dial's OK at 1100, PauseRuf until 4100.
    const QStringList dialled{"0 ATZ\r", "1050 ATDP016811234567;\r"};
    QTest::newRow("in the prompt pause")
        << qint64(2000) << true << dialled + QStringList{"2000 ATH0\r", "2050 close"} << "10:00:02";
    QTest::newRow("in the prompt pause, ATH0 unanswered")
        << qint64(2000) << false << dialled + QStringList{"2000 ATH0\r", "3000 close"}
        << "10:00:03";
    QTest::newRow("in the pause after the reset")
        << qint64(500) << true << QStringList{"0 ATZ\r", "500 ATH0\r", "550 close"} << "10:00:00";
    QTest::newRow("in the dial's reply wait")
        << qint64(1070) << true << QStringList{"0 ATZ\r", "1050 ATDP016811234567;\r", "1070 close"}
        << "10:00:01";
}

void CallSequenceTest::stopEndsTheCallAtOnce() {
    QFETCH(qint64, stopAtMs);
    QFETCH(bool, hangUpAnswered);
    QFETCH(QStringList, writes);
    QFETCH(QString, logTime);
    Fixture f;
    f.port.OnCommand("ATDP", {{50, "ATDP016811234567;\r"}, {50, "\r\nOK\r\n"}});
    if (!hangUpAnswered) {
        f.port.OnCommand("ATH0", {});
    }
    f.time.After(stopAtMs, [&] { f.call.Stop(); });

    const CallResult result = f.Page();

    QCOMPARE(f.Writes(), writes);
    QVERIFY(result.Attempted);
    QCOMPARE(result.Outcome, CallOutcome::Cancelled);
    QCOMPARE(f.dir.Read("LOG.DAT"), LogRecordBytes("Anna Muster", "22.12.2026", logTime.toLatin1(),
                                                   "Ruf wurde abgebrochen!", "123"));
    QVERIFY(f.Trace().endsWith("  Ergebnis: Ruf wurde abgebrochen!\n"));
}

// Each line after the two header lines starts with the seconds since the call began, four places
// before the point and three after, then two blanks. A ">" marks what was sent, "<" what was
// received, and lines without a mark are steps or the result. The empty line that a reply such as
// "\r\nOK\r\n" starts with leaves no entry.
void CallSequenceTest::tracePage() {
    Fixture f;
    f.Page();
    QCOMPARE(f.Trace(), QByteArray("Rufblitz: Modemdialog vom 22.12.2026 10:00:00\n"
                                   "Ruf an Anna Muster (1234567)\n"
                                   "   0.000  Anschluß COM2 (/dev/ttyACM0), 2400,N,8,1\n"
                                   "   0.000  Modem wird initialisiert\n"
                                   "   0.000  > ATZ\n"
                                   "   0.000  < ATZ\n"
                                   "   0.050  < OK\n"
                                   "   1.050  Verbindungsaufbau - Empfänger\n"
                                   "   1.050  > ATDP016811234567;\n"
                                   "   1.050  < ATDP016811234567;\n"
                                   "   1.100  < OK\n"
                                   "   1.100  Eingabe abwarten\n"
                                   "   4.100  DTMF anmelden\n"
                                   "   4.100  > ATDT#;\n"
                                   "   4.100  < ATDT#;\n"
                                   "   4.150  < OK\n"
                                   "   6.150  Message senden\n"
                                   "   6.150  > ATDT123#;\n"
                                   "   6.150  < ATDT123#;\n"
                                   "   6.200  < OK\n"
                                   "   8.200  Verbindungsabbau\n"
                                   "   8.200  > ATH0\n"
                                   "   8.200  < ATH0\n"
                                   "   8.250  < OK\n"
                                   "   8.250  Ergebnis: Funkruf wurde angenommen\n"));
}

// The rows differ from the password step on; what comes before is put together in the test itself.
// Passwords of two and of four characters both have to appear as four asterisks.
void CallSequenceTest::traceReRegistration_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("modeminit");
    QTest::addColumn<bool>("echoInPieces");
    QTest::addColumn<QByteArray>("fromPassword");  // the trace from the password step on

    QTest::newRow("echoed whole") << "9876"
                                  << "" << false
                                  << QByteArray(
                                         "   3.150  Legitimation senden\n"
                                         "   3.150  > ATDT****#;\n"
                                         "   3.150  < ATDT****#;\n"
                                         "   3.200  < OK\n"
                                         "   5.200  PLZ senden\n"
                                         "   5.200  > ATDT12345#;\n"
                                         "   5.200  < ATDT12345#;\n"
                                         "   5.250  < OK\n"
                                         "   7.250  Verbindungsabbau\n"
                                         "   7.250  > ATH0\n"
                                         "   7.250  < ATH0\n"
                                         "   7.300  < OK\n"
                                         "   7.300  Ergebnis: Funkruf wurde angenommen\n");
    // The modem echoes the password in two reads and then falls silent: the half it has echoed
    // when the wait gives up is masked too, and the mask's length tells nothing.
    QTest::newRow("half echoed, then silence")
        << "98"
        << "" << true
        << QByteArray(
               "   3.150  Legitimation senden\n"
               "   3.150  > ATDT****#;\n"
               "  34.000  < ATDT****\n"
               "  34.000  Ergebnis: Modem antwortete nicht!\n");
    // Whatever the setup command's own echo was, the password's is masked.
    QTest::newRow("with a setup command") << "9876"
                                          << "AT+FCLASS=1" << false
                                          << QByteArray(
                                                 "   3.200  Legitimation senden\n"
                                                 "   3.200  > ATDT****#;\n"
                                                 "   3.200  < ATDT****#;\n"
                                                 "   3.250  < OK\n"
                                                 "   5.250  PLZ senden\n"
                                                 "   5.250  > ATDT12345#;\n"
                                                 "   5.250  < ATDT12345#;\n"
                                                 "   5.300  < OK\n"
                                                 "   7.300  Verbindungsabbau\n"
                                                 "   7.300  > ATH0\n"
                                                 "   7.300  < ATH0\n"
                                                 "   7.350  < OK\n"
                                                 "   7.350  Ergebnis: Funkruf wurde angenommen\n");
}

void CallSequenceTest::traceReRegistration() {
    QFETCH(QString, password);
    QFETCH(QString, modeminit);
    QFETCH(bool, echoInPieces);
    QFETCH(QByteArray, fromPassword);
    Fixture f;
    f.state.Settings.Modeminit = modeminit;
    // The silence ends at 34.000, which fits a limit of 30 whole seconds counted like the 5 of the
    // reset: sent in second 3, 3 + 30 = 33, and passed at 34. The unfinished echo gets that stamp,
    // although its pieces came at 3.150 and 3.170, because no line end ever completed it.
    if (echoInPieces) {
        // Only this rule's pieces arrive: the echo of the password command comes in two reads
        // ("ATDT9" and "8"), the rest never. Every other command gets its echo and OK as usual.
        f.port.OnCommand("ATZ", {{0, "ATZ\r"}, {50, "\r\nOK\r\n"}});
        f.port.OnCommand("ATDP", {{0, "ATDP016807654321;\r"}, {50, "\r\nOK\r\n"}});
        f.port.OnCommand("ATDT#", {{0, "ATDT#;\r"}, {50, "\r\nOK\r\n"}});
        f.port.OnCommand("ATDT" + password,
                         {{0, "ATDT" + password.left(1)}, {20, password.mid(1)}});
        // With the port's own echo on, the whole password command would come back at once and the
        // split echo would not be tested. For that reason the rules above carry the echo as their
        // first piece.
        f.port.SetEcho(false);
    }

    f.ReRegister(password);

    const QByteArray trace = f.Trace();
    const QByteArray setup = modeminit.isEmpty() ? QByteArray()
                                                 : QByteArray(
                                                       "   1.050  Modem wird initialisiert\n"
                                                       "   1.050  > AT+FCLASS=1\n"
                                                       "   1.050  < AT+FCLASS=1\n"
                                                       "   1.100  < OK\n");
    // The setup command goes out at 1050 and its OK at 1100 releases the dial; without it the dial
    // follows the reset's pause at 1050.
    const qint64 dial = modeminit.isEmpty() ? 1050 : 1100;
    // Builds the stamp of a trace line: at(1050) gives "   1.050  ". The zeros on the left are
    // needed, as 1050 % 1000 is 50 and would otherwise read as ".50".
    auto at = [&](qint64 ms) {
        return QByteArray::number(ms / 1000).rightJustified(4, ' ') + '.' +
               QByteArray::number(ms % 1000).rightJustified(3, '0') + "  ";
    };
    // With PauseUmb at 0 the dial's OK, the wait and the log-in share one stamp, dial + 50, and
    // the log-in's OK follows at dial + 100.
    const QByteArray upToPassword =
        "Rufblitz: Modemdialog vom 22.12.2026 10:00:00\n"
        "Umbuchung von 7654321\n"
        "   0.000  Anschluß COM2 (/dev/ttyACM0), 2400,N,8,1\n"
        "   0.000  Modem wird initialisiert\n"
        "   0.000  > ATZ\n"
        "   0.000  < ATZ\n"
        "   0.050  < OK\n" +
        setup + at(dial) + "Verbindungsaufbau - Empfänger\n" + at(dial) + "> ATDP016807654321;\n" +
        at(dial) + "< ATDP016807654321;\n" + at(dial + 50) + "< OK\n" + at(dial + 50) +
        "Eingabe abwarten\n" + at(dial + 50) + "DTMF anmelden\n" + at(dial + 50) + "> ATDT#;\n" +
        at(dial + 50) + "< ATDT#;\n" + at(dial + 100) + "< OK\n";
    QCOMPARE(trace, upToPassword + fromPassword);
    // This holds for the numbers chosen here: a password that also occurs in the date, a stamp or
    // a phone number, such as "12" in "22.12.2026", would fail although it was masked.
    QVERIFY(!trace.contains(password.toLatin1()));
}

// The traces show how far each call got. A rejected port setting leaves no line for the port,
// while the other two refusals come after that line; none of them reaches the first command.
void CallSequenceTest::traceRefusedBeforeDialogue_data() {
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QByteArray>("trace");

    const QByteArray header =
        "Rufblitz: Modemdialog vom 22.12.2026 10:00:00\n"
        "Ruf an Anna Muster (1234567)\n";
    QTest::newRow("port setting rejected")
        << "parity"
        << header +
               "   0.000  Ergebnis: Die Datei mit den Modemeinstellungen konnte "
               "nicht gefunden werden. Klicken Sie auf Optionen - Modem um Ihr "
               "Modem für die Verwendung mit Rufblitz einzurichten!\n";
    QTest::newRow("port unavailable")
        << "unavailable"
        << header +
               "   0.000  Anschluß COM2 (/dev/ttyACM0), 2400,N,8,1\n"
               "   0.000  Ergebnis: Der COM-Port kann nicht geöffnet werden! "
               "Prüfen Sie den Anschluß!\n";
    QTest::newRow("control character in the message")
        << "message"
        << header +
               "   0.000  Anschluß COM2 (/dev/ttyACM0), 2400,N,8,1\n"
               "   0.000  Ergebnis: Die Nachricht enthält ein Steuerzeichen! Der "
               "Ruf wird nicht gesendet.\n";
}

void CallSequenceTest::traceRefusedBeforeDialogue() {
    QFETCH(QString, refusal);
    QFETCH(QByteArray, trace);
    Fixture f;
    QString message = QStringLiteral("123");
    if (refusal == "parity") {
        f.state.Settings.Paritaet = std::nullopt;  // a parity none of the five
    } else if (refusal == "unavailable") {
        f.port.SetOpenResult(OpenResult::DeviceUnavailable);
    } else {
        message = QStringLiteral("12\x1b");
    }
    const CallResult result = f.Page(message);
    QVERIFY(!result.Attempted);
    QCOMPARE(f.problems.size(), 1);
    QCOMPARE(f.Trace(), trace);
}

void CallSequenceTest::traceShowsRepliesAsReceived() {
    Fixture f;
    f.state.Settings.PauseRuf = 0;
    f.state.Settings.Initstring = QStringLiteral("ATX4DP");
    // A dial answered in three pieces with an escape character in it, the log-in answered with
    // LF alone, the hang-up's OK without any line end (the wait ends on it), and a modem that
    // speaks lower case.
    f.port.OnCommand("ATX4DP", {{30, "\r\nCONN"}, {40, "ECT 2400\x1b\r"}, {10, "\nOK\r\n"}});
    f.port.OnCommand("ATDT#", {{50, "\nok\n"}});
    f.port.OnCommand("ATH0", {{50, "\r\nOK"}});
    f.port.SetOpenResult(OpenResult::Failed);  // first a port that would not open
    f.Page();
    QCOMPARE(f.OutcomeText(), NoResponse);
    QCOMPARE(f.Trace(), QByteArray("Rufblitz: Modemdialog vom 22.12.2026 10:00:00\n"
                                   "Ruf an Anna Muster (1234567)\n"
                                   "   0.000  Anschluß COM2 (/dev/ttyACM0), 2400,N,8,1\n"
                                   "   0.000  Der Anschluß konnte nicht geöffnet werden.\n"
                                   "   0.000  Modem wird initialisiert\n"
                                   "   0.000  > ATZ\n"
                                   "   6.000  Ergebnis: Modem antwortete nicht!\n"));

    f.port.SetOpenResult(OpenResult::Opened);
    f.Page();
    QCOMPARE(f.OutcomeText(), Accepted);
    const QByteArray trace = f.Trace();
    QVERIFY(trace.startsWith("Rufblitz: Modemdialog vom 22.12.2026 10:00:06\n"));
    QCOMPARE(trace.mid(trace.indexOf("   1.050  Verbindungsaufbau")),
             QByteArray("   1.050  Verbindungsaufbau - Empfänger\n"
                        "   1.050  > ATX4DP016811234567;\n"
                        "   1.050  < ATX4DP016811234567;\n"
                        "   1.120  < CONNECT 2400<1B>\n"
                        "   1.130  < OK\n"
                        "   1.130  Eingabe abwarten\n"
                        "   1.130  DTMF anmelden\n"
                        "   1.130  > ATDT#;\n"
                        "   1.130  < ATDT#;\n"
                        "   1.180  < ok\n"
                        "   3.180  Message senden\n"
                        "   3.180  > ATDT123#;\n"
                        "   3.180  < ATDT123#;\n"
                        "   3.230  < OK\n"
                        "   5.230  Verbindungsabbau\n"
                        "   5.230  > ATH0\n"
                        "   5.230  < ATH0\n"
                        "   5.280  < OK\n"
                        "   5.280  Ergebnis: Funkruf wurde angenommen\n"));
}

void CallSequenceTest::traceKeepsOnlyTheFirstRepliesOfABabblingModem() {
    Fixture f;
    const qsizetype babble = 3 * 1000 * 1000;
    f.port.OnCommand("ATDT123", {{50, QString(babble, QLatin1Char('x')) + "\r\nOK\r\n"}});
    f.Page();
    QCOMPARE(f.OutcomeText(), Accepted);

    const QByteArray trace = f.Trace();
    QVERIFY(WholeLinesOnly(trace));
    QVERIFY2(trace.size() < 70 * 1024, qPrintable(QString::number(trace.size())));
    // At most 64 KiB of reply lines, stamps and line ends included; then a note, and at the
    // end how much was left out. The commands are still there.
    const QList<QByteArray> lines = trace.split('\n');
    qsizetype replyBytes = 0;
    for (const QByteArray& line : lines) {
        if (line.mid(8, 4) == "  < ") {
            replyBytes += line.size() + 1;
        }
    }
    QVERIFY2(replyBytes <= 64 * 1024 && replyBytes > 64 * 1024 - 100,
             qPrintable(QString::number(replyBytes)));
    const qsizetype kept = trace.count('x');
    QVERIFY(kept > 60 * 1024);
    // Left out: the rest of the babble and its "\r\nOK\r\n", then ATH0's echo and OK.
    const qint64 leftOut = babble - kept + 6 + 5 + 6;
    QCOMPARE(
        lines.mid(lines.size() - 6),
        (QList<QByteArray>{"   6.200  Weitere Antworten des Modems werden nicht aufgezeichnet.",
                           "   8.200  Verbindungsabbau", "   8.200  > ATH0",
                           "   8.250  " + QByteArray::number(leftOut) +
                               " weitere Zeichen vom Modem nicht aufgezeichnet.",
                           "   8.250  Ergebnis: Funkruf wurde angenommen", ""}));
}

void CallSequenceTest::traceIsRewrittenPerCallUnderTheNameFound() {
    Fixture f;
    // A directory copied from elsewhere may spell the name in lower case: that file is the trace.
    f.dir.Write("letzterruf.txt", "Alter Ruf\n");
    // The rule serves one command: the first call is answered BUSY, while the second dials the
    // same number and gets the usual OK.
    f.port.OnCommand("ATDP", {{50, "\r\nBUSY\r\n"}});
    f.Page();
    QVERIFY(f.dir.Read("letzterruf.txt").endsWith("  Ergebnis: Gegenstelle war besetzt!\n"));
    QVERIFY(!f.dir.Read("letzterruf.txt").contains("Alter Ruf"));
    f.Page(QStringLiteral("456"));
    const QByteArray trace = f.dir.Read("letzterruf.txt");
    // A single header shows that the second call replaced the file and did not append to it.
    QCOMPARE(trace.count("Rufblitz: Modemdialog vom"), 1);
    QVERIFY(!trace.contains("BUSY"));
    QVERIFY(trace.contains("  > ATDT456#;\n"));
    QVERIFY(trace.endsWith("  Ergebnis: Funkruf wurde angenommen\n"));
    // The exact list also rules out a second trace in capitals and any leftover temporary file,
    // hidden ones included. Sorting by name is case-sensitive, which puts the lower-case name
    // last.
    QCOMPARE(QDir(f.dir.Path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{"LOG.DAT", "Rufblitz.INI", "letzterruf.txt"}));
}

void CallSequenceTest::traceThatCannotBeWrittenChangesNothing_data() {
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("a directory of that name") << "directory";
    QTest::newRow("a FIFO of that name") << "fifo";
}

void CallSequenceTest::traceThatCannotBeWrittenChangesNothing() {
    QFETCH(QString, obstacle);
    Fixture f;
    const QString path = f.dir.File("LETZTERRUF.TXT");
    if (obstacle == "directory") {
        QVERIFY(QDir().mkdir(path));
    } else {
        // Opening a FIFO for writing normally blocks until there is a reader, and here there is
        // none, so a call that simply opened this path would hang.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    }
    const CallResult result = f.Page();
    QCOMPARE(result.Outcome, CallOutcome::Accepted);
    QCOMPARE(f.problems, QStringList());
    // Five commands and the close, the same dialogue as for a page whose trace can be written.
    QCOMPARE(f.Writes().size(), 6);
    QCOMPARE(f.dir.Read("LOG.DAT").size(), 95);
    const QFileInfo info(path);
    // isFile() is false for a FIFO, so this fails if the trace has put a regular file in its
    // place.
    QVERIFY(obstacle == "directory" ? info.isDir() : !info.isFile());
    // A trace that cannot be put in place must not leave its temporary file behind either.
    QCOMPARE(QDir(f.dir.Path()).entryList({"*.tmp-*"}, QDir::AllEntries | QDir::Hidden),
             QStringList());
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(CallSequenceTest)
#include "tst_callsequence.moc"
