// SPDX-License-Identifier: GPL-3.0-or-later
// The SNPP server over real sockets on loopback, with modems the test ends: a plain RFC 1861
// dialogue, the bounds on sessions and idle time, and clients that misbehave while others are
// served.

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include "gateway/queuerunner.h"
#include "gateway/snppserver.h"
#include "support/fakepagecaller.h"
#include "support/simulatedtime.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

SnppLookup Lookup(const QString& id, const QString& origin) {
    QueuedPage page;
    page.Label = id;
    page.Number = id;
    page.NumberAsName = true;
    page.Origin = origin;
    return {{SnppTarget{id, page, true}}, {}};
}

struct Server {
    explicit Server(SnppServerLimits limits = {}) : queue(dir.Path()) {
        QList<QueuedPage> none;
        QStringList problems;
        queue.Load(&none, &problems);
        runner = std::make_unique<QueueRunner>(queue, QList<int>{2}, bank.Factory(), clock,
                                               RedialRule{1, 0}, nullptr);
        server = std::make_unique<SnppServer>(
            *runner, Lookup, [this](const QString& line) { told << line; }, limits);
        QString problem;
        listening = server->Listen(*ParseListenAddress("127.0.0.1:0"), &problem);
    }
    TempProgramDir dir;
    SimulatedClock clock;
    FakeModemBank bank;
    PageQueue queue;
    std::unique_ptr<QueueRunner> runner;
    std::unique_ptr<SnppServer> server;
    QStringList told;
    bool listening = false;
};

// A client on its own socket.
struct Client {
    explicit Client(quint16 port) {
        socket.connectToHost(QHostAddress::LocalHost, port);
        // The kernel completes the handshake on loopback; the server need not run meanwhile.
        socket.waitForConnected(5000);
    }
    // The next whole reply line, without its CR LF; empty when none came in time.
    QByteArray Line(int timeoutMs = 5000) {
        const bool came = WaitFor(
            [&] {
                buffer += socket.readAll();
                return buffer.contains('\n') || socket.state() == QAbstractSocket::UnconnectedState;
            },
            timeoutMs);
        buffer += socket.readAll();
        const qsizetype end = buffer.indexOf('\n');
        if (!came || end < 0) {
            return {};
        }
        QByteArray line = buffer.left(end);
        buffer.remove(0, end + 1);
        return line.endsWith('\r') ? line.chopped(1) : line;
    }
    void Say(const QByteArray& bytes) {
        socket.write(bytes);
        socket.flush();
    }
    bool Closed(int timeoutMs = 5000) {
        return WaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; },
                       timeoutMs);
    }
    QTcpSocket socket;
    QByteArray buffer;
};

}  // namespace

class TestSnppServer : public QObject {
    Q_OBJECT

  private slots:
    void addresses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("parsed");  // empty: refused
        QTest::newRow("default") << ""
                                 << "127.0.0.1:444";
        QTest::newRow("port") << "4444"
                              << "127.0.0.1:4444";
        QTest::newRow("address and port") << "0.0.0.0:444"
                                          << "0.0.0.0:444";
        QTest::newRow("localhost") << "localhost:25"
                                   << "127.0.0.1:25";
        QTest::newRow("IPv6") << "[::1]:444"
                              << "[::1]:444";
        QTest::newRow("any port") << "127.0.0.1:0"
                                  << "127.0.0.1:0";
        QTest::newRow("IPv6 without brackets") << "::1:444"
                                               << "";
        QTest::newRow("port too large") << "65536"
                                        << "";
        QTest::newRow("no port") << "127.0.0.1:"
                                 << "";
        QTest::newRow("a name") << "example.org:444"
                                << "";
        QTest::newRow("letters") << "vierhundert"
                                 << "";
        QTest::newRow("sign") << "+444"
                              << "";
    }
    void addresses() {
        QFETCH(QString, text);
        QFETCH(QString, parsed);
        const std::optional<ListenAddress> address = ParseListenAddress(text);
        QCOMPARE(address ? address->Text() : QString(), parsed);
    }

    // A plain RFC 1861 dialogue: SEND answers when the call is over.
    void plainDialogue() {
        Server s;
        QVERIFY(s.listening);
        Client c(s.server->Port());
        QVERIFY(c.Line().startsWith("220 "));
        c.Say("PAGE 1234567\r\nMESS 112\r\nSEND\r\n");
        QCOMPARE(c.Line().left(4), QByteArray("250 "));
        QCOMPARE(c.Line().left(4), QByteArray("250 "));
        QVERIFY(WaitFor([&] { return s.bank.Calls().size() == 1; }));
        QCOMPARE(c.Line(200), QByteArray());
        s.bank.Finish(0, FakeModemBank::Accepted());
        QCOMPARE(c.Line(), QByteArray("250 Funkruf wurde angenommen"));
        QCOMPARE(s.bank.Calls()[0].Page.Message, QString("112"));
        QVERIFY(s.bank.Calls()[0].Page.Origin.startsWith("SNPP 127.0.0.1:"));
        c.Say("QUIT\r\n");
        QCOMPARE(c.Line(), QByteArray("221 Auf Wiedersehen"));
        QVERIFY(c.Closed());
        QVERIFY(s.told.filter("Sitzung von 127.0.0.1:").size() >= 2);
    }

    // 32 sessions at once; the 33rd is told so and closed, and the others go on.
    void sessionLimit() {
        Server s;
        std::vector<std::unique_ptr<Client>> clients;
        for (int i = 0; i < 32; ++i) {
            clients.push_back(std::make_unique<Client>(s.server->Port()));
            QVERIFY(clients.back()->Line().startsWith("220 "));
        }
        Client extra(s.server->Port());
        QVERIFY(extra.Line().startsWith("421 "));
        QVERIFY(extra.Closed());
        QCOMPARE(s.server->Sessions(), 32);
        clients.front()->Say("HELP\r\n");
        QVERIFY(clients.front()->Line().startsWith("214 "));
        clients.pop_back();
        QVERIFY(WaitFor([&] { return s.server->Sessions() == 31; }));
        Client another(s.server->Port());
        QVERIFY(another.Line().startsWith("220 "));
    }

    // A session that says nothing for the idle limit is closed with 421; one whose SEND waits
    // for a long call is not idle.
    void idleLimit() {
        Server s({32, 300});
        Client quiet(s.server->Port());
        Client waiting(s.server->Port());
        QVERIFY(quiet.Line().startsWith("220 "));
        QVERIFY(waiting.Line().startsWith("220 "));
        waiting.Say("PAGE 1234567\r\nMESS 1\r\nSEND\r\n");
        QVERIFY(quiet.Line().startsWith("421 "));
        QVERIFY(quiet.Closed());
        QTest::qWait(400);
        s.bank.Finish(0, FakeModemBank::Accepted());
        QCOMPARE(waiting.Line(), QByteArray("250 Empfänger angenommen: 1234567"));
        QCOMPARE(waiting.Line(), QByteArray("250 Nachricht angenommen"));
        QCOMPARE(waiting.Line(), QByteArray("250 Funkruf wurde angenommen"));
    }

    // Clients that vanish mid-line or after SEND, bad bytes, a flood without a line end: the
    // others are served, and a page whose client has gone still goes out.
    void misbehavingClients() {
        Server s;
        Client good(s.server->Port());
        QVERIFY(good.Line().startsWith("220 "));
        {
            Client gone(s.server->Port());
            QVERIFY(gone.Line().startsWith("220 "));
            gone.Say("PAGE 7654321\r\nMESS 9\r\nSEND\r\n");
            QVERIFY(WaitFor([&] { return s.bank.Calls().size() == 1; }));
        }
        {
            Client midLine(s.server->Port());
            QVERIFY(midLine.Line().startsWith("220 "));
            midLine.Say("PAGE 12345");
        }
        Client flood(s.server->Port());
        QVERIFY(flood.Line().startsWith("220 "));
        const QByteArray junk(1024 * 1024, '\xff');
        for (int i = 0; i < 5; ++i) {
            flood.Say(junk);
            QVERIFY(WaitFor([&] { return flood.socket.bytesToWrite() == 0; }));
        }
        flood.Say("\r\nQUIT\r\n");
        QVERIFY(flood.Line().startsWith("500 "));
        QCOMPARE(flood.Line(), QByteArray("221 Auf Wiedersehen"));

        good.Say("PAGE 1111111\r\nMESS 1\r\nSEND\r\n");
        QVERIFY(good.Line().startsWith("250 "));
        QVERIFY(good.Line().startsWith("250 "));
        s.bank.Finish(0, FakeModemBank::Accepted());
        QVERIFY(WaitFor([&] { return s.bank.Calls().size() == 2; }));
        QCOMPARE(s.bank.Calls()[0].Page.Number, QString("7654321"));
        s.bank.Finish(1, FakeModemBank::Accepted());
        QCOMPARE(good.Line(), QByteArray("250 Funkruf wurde angenommen"));
        QVERIFY(WaitFor([&] { return s.runner->Count() == 0; }));
        QVERIFY(WaitFor([&] { return s.server->Sessions() == 1; }));
    }

    // The end: a client waiting for its SEND is told its pages stay queued.
    void shutdownTellsTheClients() {
        Server s;
        Client c(s.server->Port());
        QVERIFY(c.Line().startsWith("220 "));
        c.Say("PAGE 1234567\r\nMESS 1\r\nSEND\r\n");
        QVERIFY(WaitFor([&] { return s.bank.Calls().size() == 1; }));
        s.server->Shutdown();
        c.Line();
        c.Line();
        QCOMPARE(c.Line(), QByteArray("421 Das Gateway wird beendet; die Rufe bleiben in der "
                                      "Warteschlange und gehen beim nächsten Start hinaus"));
        QVERIFY(c.Closed());
    }
};

QTEST_GUILESS_MAIN(TestSnppServer)
#include "tst_snppserver.moc"
