// SPDX-License-Identifier: GPL-3.0-or-later
// The real program as the paging gateway, against the modem simulator: HylaFAX's sendpage pages
// through it with its default options and with -n, a plain SNPP dialogue, a command-line page
// handed over while it runs, the single instance, the end by SIGTERM with the queue kept, and a
// socket handed over as systemd does.

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "storage/log.h"
#include "storage/pagequeue.h"
#include "storage/recipients.h"
#include "support/foreignuser.h"
#include "support/gatewayprocess.h"
#include "support/modemsim.h"
#include "support/process.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

const QByteArray FastIni = "[Modem]\r\nInitstring=ATDP\r\nPauseRuf=0\r\n";

// HylaFAX's client, as a monitoring host runs it.
Finished SendPage(quint16 port, const QStringList& args) {
    QProcess p;
    p.start(QStandardPaths::findExecutable("sendpage"),
            QStringList{"-h", QString("127.0.0.1:%1").arg(port)} + args);
    return WaitForEnd(p, 60000);
}

QString LastLogLine(const QString& home) {
    const QList<LogRecord> log = ReadLog(QDir(home).filePath(LogFileName));
    if (log.isEmpty()) {
        return {};
    }
    return log.back().Name.trimmed() + " | " + log.back().Result.trimmed() + " | " +
           log.back().Message.trimmed();
}

QStringList QueueFiles(const QString& home) {
    return QDir(QDir(home).filePath(PageQueueFolderName)).entryList(QDir::Files, QDir::Name);
}

// One reply line from a raw socket.
QByteArray ReplyLine(QTcpSocket& socket, int timeoutMs = 60000) {
    QByteArray line;
    WaitFor(
        [&] {
            while (socket.canReadLine()) {
                line = socket.readLine();
                return true;
            }
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        timeoutMs);
    return line.trimmed();
}

// When the simulator saw the first command that begins with `prefix`, on the machine's monotonic
// clock (microseconds), or -1.
qint64 CommandAt(const ModemSim& sim, const QString& prefix) {
    for (const QJsonObject& event : sim.Events("command")) {
        if (event.value("line").toString().startsWith(prefix)) {
            return qint64(event.value("mono_us").toDouble());
        }
    }
    return -1;
}

// Two simulators as COM2 and COM3, both modems of the gateway.
QByteArray TwoModems(const QString& com2, const QString& com3, const QByteArray& extra = {}) {
    return "[Ports]\r\nCOM2=" + QFile::encodeName(com2) + "\r\nCOM3=" + QFile::encodeName(com3) +
           "\r\n" + FastIni + extra + "[SNPP]\r\nModems=2,3\r\n";
}

}  // namespace

class TestGateway : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        QVERIFY2(!QStandardPaths::findExecutable("sendpage").isEmpty(),
                 "sendpage is missing: scripts/setup.sh installs hylafax-client");
    }

    // sendpage's dialogue (LOGI, SITE HELP NOTIFY, LEVE, PAGE, MESS, SEND) reaches the modem,
    // and the outcome comes back to it: exit 0 for an accepted page, 554 and the words of the
    // outcome for one that was not.
    void sendpagePagesThroughTheGateway() {
        TempProgramDir home;
        ModemSim sim({"--dial-delay", "50", "--busy-number", "9999999"});
        QVERIFY(sim.Start());
        sim.WriteIni(home.Path(), 2, FastIni);
        QVERIFY(AddRecipient(home.File(RecipientBookFileName), "Meier", "7654321", "5 (2)") > 0);
        GatewayProcess gateway(home.Path());
        QVERIFY2(gateway.Start(), qPrintable(gateway.Errors()));

        const Finished plain = SendPage(gateway.Port(), {"-p", "1234567", "112"});
        QVERIFY2(plain.status == 0, qPrintable(plain.out + plain.err));
        QVERIFY(sim.Commands().contains("ATDP016811234567;"));
        QVERIFY(sim.Commands().contains("ATDT112#;"));
        QCOMPARE(LastLogLine(home.Path()), QString("1234567 | Funkruf wurde angenommen | 112"));

        // -n: no message; the book's entry brings its own.
        const Finished numeric = SendPage(gateway.Port(), {"-n", "-p", "Meier"});
        QVERIFY2(numeric.status == 0, qPrintable(numeric.out + numeric.err));
        QVERIFY(sim.Commands().contains("ATDP016817654321;"));
        QVERIFY(sim.Commands().contains("ATDT5 (2)#;"));
        QCOMPARE(LastLogLine(home.Path()), QString("Meier | Funkruf wurde angenommen | 5 (2)"));

        // A bare number with -n has no message: refused before anything is queued.
        const Finished bare = SendPage(gateway.Port(), {"-n", "-p", "1234567"});
        QCOMPARE(bare.status, 255);
        QVERIFY2(bare.err.contains("503 Für 1234567 fehlt die Nachricht"), qPrintable(bare.err));

        const Finished busy = SendPage(gateway.Port(), {"-p", "9999999", "1"});
        QCOMPARE(busy.status, 255);
        QVERIFY2(busy.err.contains("554 Gegenstelle war besetzt!"), qPrintable(busy.err));

        QCOMPARE(QueueFiles(home.Path()), QStringList());
        const QStringList told = gateway.Told();
        QVERIFY2(told.filter("unexpected").isEmpty(), qPrintable(told.join('\n')));
        QVERIFY2(told.contains("Meier: Funkruf wurde angenommen"), qPrintable(told.join("\n")));
        QVERIFY(told.filter(QRegularExpression("^Sitzung von 127\\.0\\.0\\.1:\\d+$")).size() == 4);
    }

    // A plain RFC 1861 dialogue over a socket, a group and a command-line page handed over to
    // the running gateway: the same output and exit status as if it had called itself.
    void plainDialogueAndHandOver() {
        TempProgramDir home;
        ModemSim sim({"--dial-delay", "50", "--busy-number", "9999999"});
        QVERIFY(sim.Start());
        sim.WriteIni(home.Path(), 2, FastIni + "[Gruppen]\r\nNacht=Meier;Weg\r\n");
        QVERIFY(AddRecipient(home.File(RecipientBookFileName), "Meier", "7654321", "5") > 0);
        GatewayProcess gateway(home.Path());
        QVERIFY2(gateway.Start(), qPrintable(gateway.Errors()));

        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, gateway.Port());
        QVERIFY(ReplyLine(socket).startsWith("220 "));
        socket.write("PAGE Nacht\r\nMESS 42\r\nSEND\r\n");
        QCOMPARE(ReplyLine(socket), QByteArray("250 Empfänger angenommen: Meier, Weg"));
        QCOMPARE(ReplyLine(socket), QByteArray("250 Nachricht angenommen"));
        QCOMPARE(ReplyLine(socket), QByteArray("554 Meier: Funkruf wurde angenommen; Weg: nicht "
                                               "im Empfängerbuch, nicht gesendet"));
        QVERIFY(sim.Commands().contains("ATDT42#;"));
        socket.write("QUIT\r\n");
        QCOMPARE(ReplyLine(socket), QByteArray("221 Auf Wiedersehen"));

        const auto run = [&](const QStringList& args) {
            QProcess p;
            p.setProcessEnvironment(gateway.Environment());
            p.start(QStringLiteral(RUFBLITZ_BINARY), args);
            return CollectOutcome(p);
        };
        const Outcome direct = run({"--verbose", "/#R:1112223M:7"});
        QCOMPARE(direct.status, 0);
        QCOMPARE(direct.out, QString("Funkruf wurde angenommen\n"));
        QVERIFY2(direct.told.contains("Verbindungsaufbau - Empfänger"),
                 qPrintable(direct.told.join('\n')));
        QCOMPARE(LastLogLine(home.Path()), QString("1112223 | Funkruf wurde angenommen | 7"));
        QVERIFY(gateway.Told().contains("1112223: in der Warteschlange (Befehlszeile)"));

        const Outcome busy = run({"/#R:9999999M:7"});
        QCOMPARE(busy.status, 1);
        QCOMPARE(busy.out, QString("Gegenstelle war besetzt!\n"));
        QCOMPARE(busy.told, QStringList());

        const Outcome group = run({"/Nacht"});
        QCOMPARE(group.status, 1);
        QCOMPARE(group.out, QString("Meier: Funkruf wurde angenommen\nWeg: nicht im "
                                    "Empfängerbuch, nicht gesendet\n"));

        const Outcome unknown = run({"/Huber"});
        QCOMPARE(unknown.status, 2);
        QCOMPARE(unknown.told, QStringList{"Kein Empfänger mit dem Namen Huber gefunden!"});

        // The single instance: a second gateway and a window start are refused.
        const Outcome second = run({"--snpp=127.0.0.1:0"});
        QCOMPARE(second.status, 2);
        QCOMPARE(second.told, QStringList{"Das Programm ist bereits gestartet"});
        QProcess window;
        QProcessEnvironment env = gateway.Environment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        window.setProcessEnvironment(env);
        window.start(QStringLiteral(RUFBLITZ_BINARY), QStringList());
        const Outcome refused = CollectOutcome(window);
        QCOMPARE(refused.status, 2);
        QVERIFY2(refused.told.contains("Das Programm ist bereits gestartet"),
                 qPrintable(refused.errors));
        QCOMPARE(gateway.Process().state(), QProcess::Running);
    }

    // SIGTERM during a call: the call is cancelled, the gateway ends with 0 within a few
    // seconds, and the page stays queued; the next start sends it.
    void sigtermKeepsTheQueue() {
        TempProgramDir home;
        ModemSim slow({"--dial-delay", "60000"});
        QVERIFY(slow.Start());
        slow.WriteIni(home.Path(), 2, FastIni);
        {
            GatewayProcess gateway(home.Path());
            QVERIFY2(gateway.Start(), qPrintable(gateway.Errors()));
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, gateway.Port());
            QVERIFY(ReplyLine(socket).startsWith("220 "));
            socket.write("PAGE 1234567\r\nMESS 3\r\nSEND\r\n");
            QVERIFY(slow.WaitForEvent("command", 2));  // ATZ, then the dial
            QCOMPARE(QueueFiles(home.Path()), QStringList{"0000000001.RUF"});
            QElapsedTimer timer;
            timer.start();
            QCOMPARE(gateway.Stop(SIGTERM, 10000), 0);
            QVERIFY(timer.elapsed() < 6000);
            ReplyLine(socket);
            ReplyLine(socket);
            QVERIFY(ReplyLine(socket).startsWith("421 "));
            QVERIFY2(gateway.Errors().contains("; 1 Ruf in der Warteschlange."),
                     qPrintable(gateway.Errors()));
            // Cancelled as the window's cancel does: the modem hung up, the call logged so.
            QVERIFY(slow.WaitForEvent("hangup", 1, 5000));
            QCOMPARE(LastLogLine(home.Path()), QString("1234567 | Ruf wurde abgebrochen! | 3"));
        }
        QCOMPARE(QueueFiles(home.Path()), QStringList{"0000000001.RUF"});
        ModemSim fast({"--dial-delay", "50"});
        QVERIFY(fast.Start());
        fast.WriteIni(home.Path(), 2, FastIni);
        GatewayProcess again(home.Path());
        QVERIFY2(again.Start(), qPrintable(again.Errors()));
        QVERIFY(again.WaitForTold("1234567: Funkruf wurde angenommen"));
        QVERIFY(
            again.Told().contains("1 Ruf aus der Warteschlange des letzten Laufs geht hinaus."));
        QVERIFY(WaitFor([&] { return QueueFiles(home.Path()).isEmpty(); }));
        QCOMPARE(again.Stop(SIGINT), 0);
    }

    // SIGTERM while two modems call: both calls are cancelled and both pages stay queued.
    void sigtermDuringTwoCalls() {
        TempProgramDir home;
        ModemSim first({"--dial-delay", "60000"});
        ModemSim second({"--dial-delay", "60000"});
        QVERIFY(first.Start() && second.Start());
        home.Write("Rufblitz.INI", TwoModems(first.Device(), second.Device()));
        GatewayProcess gateway(home.Path());
        QVERIFY2(gateway.Start(), qPrintable(gateway.Errors()));
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, gateway.Port());
        QVERIFY(ReplyLine(socket).startsWith("220 "));
        socket.write("PAGE 1111111\r\nPAGE 2222222\r\nMESS 3\r\nSEND\r\n");
        QVERIFY(first.WaitForEvent("command", 2) && second.WaitForEvent("command", 2));
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(gateway.Stop(SIGTERM, 10000), 0);
        QVERIFY(timer.elapsed() < 6000);
        QVERIFY2(gateway.Errors().contains("Das Gateway ist beendet; 2 Rufe in der Warteschlange."),
                 qPrintable(gateway.Errors()));
        QCOMPARE(QueueFiles(home.Path()), QStringList({"0000000001.RUF", "0000000002.RUF"}));
        QVERIFY(first.WaitForEvent("hangup", 1, 5000) && second.WaitForEvent("hangup", 1, 5000));
        const QList<LogRecord> log = ReadLog(home.File(LogFileName));
        QCOMPARE(log.size(), 2);
        for (const LogRecord& record : log) {
            QCOMPARE(record.Result.trimmed(), QString("Ruf wurde abgebrochen!"));
        }
    }

    // Socket activation: the listening socket comes as descriptor 3 with LISTEN_PID and
    // LISTEN_FDS, as systemd hands it over; the address on the command line is not used.
    void socketFromSystemd() {
        TempProgramDir home;
        ModemSim sim({"--dial-delay", "50"});
        QVERIFY(sim.Start());
        sim.WriteIni(home.Path(), 2, FastIni);
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        const int fd = int(listener.socketDescriptor());
        QProcess p;
        QTemporaryDir runtime;
        p.setProcessEnvironment(ProgramEnvironment(home.Path(), runtime.path()));
        p.setChildProcessModifier([fd] { ::dup2(fd, 3); });
        // As systemd does it: the variables name the process that gets the socket.
        p.start("/bin/sh",
                {"-c", "LISTEN_PID=$$ LISTEN_FDS=1 exec \"$0\" --snpp", RUFBLITZ_BINARY});
        QVERIFY(p.waitForStarted());
        // Only the gateway may take the connections now.
        const quint16 port = listener.serverPort();
        listener.close();
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(ReplyLine(socket, 20000).startsWith("220 "));
        socket.write("PAGE 1234567\r\nMESS 8\r\nSEND\r\n");
        ReplyLine(socket);
        ReplyLine(socket);
        QCOMPARE(ReplyLine(socket), QByteArray("250 Funkruf wurde angenommen"));
        ::kill(pid_t(p.processId()), SIGTERM);
        const Outcome ended = CollectOutcome(p, 10000);
        QCOMPARE(ended.status, 0);
        QVERIFY2(
            ended.told.front().startsWith(QString("SNPP-Gateway hört auf 127.0.0.1:%1,").arg(port)),
            qPrintable(ended.errors));
    }

    // [SNPP] Modems=2,3: a modem that does not answer the reset is left out and its page goes
    // to the other one, and so does the next page; what cannot be a modem is said and left out.
    void modemPoolFailover() {
        TempProgramDir home;
        ModemSim silent({"--silent"});
        ModemSim working({"--dial-delay", "50"});
        QVERIFY(silent.Start() && working.Start());
        home.Write("Rufblitz.INI", "[Ports]\r\nCOM2=" + QFile::encodeName(silent.Device()) +
                                       "\r\nCOM3=" + QFile::encodeName(working.Device()) + "\r\n" +
                                       FastIni + "[SNPP]\r\nModems=2, 3,9,x,2\r\n");
        GatewayProcess gateway(home.Path());
        QVERIFY2(gateway.Start(), qPrintable(gateway.Errors()));
        QVERIFY2(gateway.Told().contains(
                     "[SNPP] Modems: \"9\" ist keine Schnittstelle von COM1 bis COM4 und bleibt "
                     "außen vor."),
                 qPrintable(gateway.Errors()));
        QVERIFY(gateway.Errors().contains("Modems COM2, COM3,"));

        const Finished first = SendPage(gateway.Port(), {"-p", "1234567", "1"});
        QVERIFY2(first.status == 0, qPrintable(first.err + gateway.Errors()));
        QVERIFY(silent.Commands().contains("ATZ"));
        QVERIFY(working.Commands().contains("ATDT1#;"));
        QVERIFY2(gateway.Told().contains("COM2 bleibt 5 Minuten außen vor: Modem antwortete "
                                         "nicht! Der Ruf an 1234567 geht an ein anderes Modem."),
                 qPrintable(gateway.Errors()));
        const qsizetype resets = silent.Commands().size();
        const Finished second = SendPage(gateway.Port(), {"-p", "1234567", "2"});
        QCOMPARE(second.status, 0);
        QVERIFY(working.Commands().contains("ATDT2#;"));
        QCOMPARE(silent.Commands().size(), resets);
    }

    // Two modems call at once through the real call: the second page is dialled on COM3 while
    // COM2 is still in the first one's call. The page on the slow COM2 began first and ends
    // last: each provisional record of LOG.DAT is replaced by its own call's outcome, and
    // LETZTERRUF.TXT holds the whole dialogue of the call that ended last, nothing of the other.
    void twoModemsCallAtOnce() {
        TempProgramDir home;
        ModemSim slow({"--dial-delay", "2500"});
        ModemSim quick({"--dial-delay", "300"});
        QVERIFY(slow.Start() && quick.Start());
        home.Write("Rufblitz.INI", TwoModems(slow.Device(), quick.Device()));
        GatewayProcess gateway(home.Path());
        QVERIFY2(gateway.Start(), qPrintable(gateway.Errors()));
        QVERIFY2(gateway.Errors().contains("Modems COM2, COM3,"), qPrintable(gateway.Errors()));

        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, gateway.Port());
        QVERIFY(ReplyLine(socket).startsWith("220 "));
        socket.write("PAGE 1111111\r\nPAGE 2222222\r\nMESS 42\r\nSEND\r\n");
        for (int i = 0; i < 3; ++i) {
            QVERIFY(ReplyLine(socket).startsWith("250 "));
        }
        QCOMPARE(ReplyLine(socket), QByteArray("250 1111111: Funkruf wurde angenommen; 2222222: "
                                               "Funkruf wurde angenommen"));

        // Each dial came before the other call's last command: the calls overlapped.
        const auto lastCommand = [](const ModemSim& sim) {
            return qint64(sim.Events("command").back().value("mono_us").toDouble());
        };
        const qint64 slowDial = CommandAt(slow, "ATDP016811111111");
        const qint64 quickDial = CommandAt(quick, "ATDP016812222222");
        QVERIFY2(slowDial > 0 && quickDial > 0, qPrintable(gateway.Errors()));
        QVERIFY2(quickDial < lastCommand(slow) && slowDial < lastCommand(quick),
                 qPrintable(QString("COM2 dial %1, last command %2; COM3 dial %3, last command %4")
                                .arg(slowDial)
                                .arg(lastCommand(slow))
                                .arg(quickDial)
                                .arg(lastCommand(quick))));

        const QList<LogRecord> log = ReadLog(home.File(LogFileName));
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0].Name.trimmed(), QString("1111111"));
        QCOMPARE(log[1].Name.trimmed(), QString("2222222"));
        for (const LogRecord& record : log) {
            QCOMPARE(record.Result.trimmed(), QString("Funkruf wurde angenommen"));
            QCOMPARE(record.Message.trimmed(), QString("42"));
        }

        const QStringList trace = QString::fromUtf8(home.Read("LETZTERRUF.TXT")).split('\n');
        QVERIFY2(trace.size() > 4, qPrintable(trace.join('\n')));
        QVERIFY(trace[0].startsWith("Rufblitz: Modemdialog vom "));
        QCOMPARE(trace[1], QString("Ruf an 1111111"));
        QVERIFY2(trace[2].contains("Anschluß COM2 ("), qPrintable(trace.join('\n')));
        QCOMPARE(trace.filter("Modemdialog vom").size(), 1);
        QCOMPARE(trace.filter("Ergebnis:").size(), 1);
        QVERIFY(trace.filter("2222222").isEmpty());
        QVERIFY(!trace.filter("> ATDP016811111111;").isEmpty());
        QCOMPARE(trace.last(), QString());  // ends with a whole line
        QVERIFY2(trace[trace.size() - 2].endsWith("  Ergebnis: Funkruf wurde angenommen"),
                 qPrintable(trace.join('\n')));
    }

    // A modem that fails before the dial (its port missing, here) is left out for five minutes
    // and its page goes to the other; one whose call fails after the dial (busy, no carrier) is
    // the line's fault, not the modem's: it is not left out and serves the next page in turn.
    void modemFailures_data() {
        QTest::addColumn<QStringList>("com2");  // simulator options; empty: no device at all
        QTest::addColumn<QString>("reply");     // to the first SEND
        QTest::addColumn<bool>("leftOut");
        QTest::newRow("port missing") << QStringList() << "250 Funkruf wurde angenommen" << true;
        QTest::newRow("busy") << QStringList{"--on-dial", "busy"} << "554 Gegenstelle war besetzt!"
                              << false;
        QTest::newRow("no carrier") << QStringList{"--on-dial", "no-carrier"}
                                    << "554 Konnte keine Verbindung herstellen!" << false;
    }
    void modemFailures() {
        QFETCH(QStringList, com2);
        QFETCH(QString, reply);
        QFETCH(bool, leftOut);
        TempProgramDir home;
        ModemSim first(com2 + QStringList{"--dial-delay", "50"});
        ModemSim other({"--dial-delay", "50"});
        QVERIFY(other.Start());
        const bool present = !com2.isEmpty();
        QVERIFY(!present || first.Start());
        const QString missing = home.File("kein-modem");
        home.Write("Rufblitz.INI", TwoModems(present ? first.Device() : missing, other.Device()));
        GatewayProcess gateway(home.Path());
        QVERIFY2(gateway.Start(), qPrintable(gateway.Errors()));

        const auto send = [&](const QString& message) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, gateway.Port());
            ReplyLine(socket);
            socket.write(QString("PAGE 1234567\r\nMESS %1\r\nSEND\r\n").arg(message).toLatin1());
            ReplyLine(socket);
            ReplyLine(socket);
            return QString::fromUtf8(ReplyLine(socket));
        };
        const QString answer = send("1");
        QVERIFY2(answer.startsWith(reply), qPrintable(answer + '\n' + gateway.Errors()));
        const QStringList said = gateway.Told().filter("COM2 bleibt 5 Minuten außen vor: ");
        if (leftOut) {
            QCOMPARE(said.size(), 1);
            QVERIFY2(said.front().endsWith(" Der Ruf an 1234567 geht an ein anderes Modem."),
                     qPrintable(said.front()));
            QVERIFY(other.Commands().contains("ATDT1#;"));
        } else {
            QVERIFY2(said.isEmpty(), qPrintable(gateway.Errors()));
            QVERIFY(first.Commands().contains("ATDP016811234567;"));
            QVERIFY(!other.Commands().contains("ATDP016811234567;"));
        }
        // The next pages: COM3 is next in turn, then COM2 again unless it is left out.
        QVERIFY(send("2").startsWith("250 "));
        QVERIFY(other.Commands().contains("ATDT2#;"));
        send("3");
        QCOMPARE(other.Commands().contains("ATDT3#;"), leftOut);
        if (!leftOut) {
            QCOMPARE(first.Commands().filter("ATDP016811234567;").size(), 2);
        }
    }

    // Port 444 needs root (or systemd's socket): an ordinary user is told so in German.
    void portProtected() {
        QFile limit("/proc/sys/net/ipv4/ip_unprivileged_port_start");
        if (!limit.open(QIODevice::ReadOnly) || limit.readAll().trimmed().toInt() <= 444) {
            QSKIP("every user may listen on port 444 on this machine");
        }
        const bool asOther = ::geteuid() == 0;
        if (const QString why = asOther ? WhyNoOtherUser() : QString(); !why.isEmpty()) {
            QSKIP(qPrintable(why));
        }
        UnprivilegedDir home;
        UnprivilegedDir runtime;
        QVERIFY(home.IsValid() && runtime.IsValid());
        ReachablePrograms programs;
        const QString module = QFileInfo(RUFBLITZ_BINARY).dir().filePath("librufblitz-gateway.so");
        QVERIFY(programs.Make({RUFBLITZ_BINARY, module}));
        QProcess p;
        p.setProcessEnvironment(ProgramEnvironment(home.Path(), runtime.Path()));
        if (asOther) {
            p.setChildProcessModifier(BecomeOtherUser);
        }
        p.start(programs.Copy(RUFBLITZ_BINARY), {"--snpp"});
        const Outcome o = CollectOutcome(p);
        QCOMPARE(o.status, 2);
        QCOMPARE(o.told,
                 QStringList{"Das SNPP-Gateway kann nicht auf 127.0.0.1:444 hören: Port 444 ist "
                             "geschützt; Ports unter 1024 darf nur root öffnen (oder die "
                             "Socket-Unit von systemd, die ihn dem Gateway übergibt). Ein Port "
                             "ab 1024 geht ohne, zum Beispiel --snpp=4444."});
    }

    void refusedStarts_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("told");
        QTest::newRow("bad address")
            << QStringList{"--snpp=irgendwo"}
            << "\"irgendwo\" ist keine Adresse für --snpp: erwartet wird PORT oder ADRESSE:PORT, "
               "zum Beispiel 4444 oder 127.0.0.1:444.";
        QTest::newRow("with a command line")
            << QStringList{"--snpp", "/Meier"}
            << "Das Gateway (--snpp) nimmt keine Befehlszeile; seine Rufe kommen über SNPP oder "
               "von einem zweiten Aufruf wie rufblitz /Meier.";
    }
    void refusedStarts() {
        QFETCH(QStringList, args);
        QFETCH(QString, told);
        TempProgramDir home;
        const Outcome o = RunRufblitz(home.Path(), args);
        QCOMPARE(o.status, 2);
        QCOMPARE(o.told, QStringList{told});
    }

    // A port that is taken: the gateway says so and ends with 2.
    void portTaken() {
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::LocalHost, 0));
        TempProgramDir home;
        const Outcome o = RunRufblitz(home.Path(), {QString("--snpp=%1").arg(other.serverPort())});
        QCOMPARE(o.status, 2);
        QCOMPARE(o.told.size(), 1);
        QVERIFY2(o.told.front().startsWith(
                     QString("Das SNPP-Gateway kann nicht auf 127.0.0.1:%1 hören: ")
                         .arg(other.serverPort())),
                 qPrintable(o.errors));
        QVERIFY2(o.told.front().endsWith(
                     QString(": Port %1 ist schon belegt, von einem anderen Programm oder einem "
                             "zweiten Gateway.")
                         .arg(other.serverPort())),
                 qPrintable(o.errors));
    }
};

QTEST_GUILESS_MAIN(TestGateway)
#include "tst_gateway.moc"
