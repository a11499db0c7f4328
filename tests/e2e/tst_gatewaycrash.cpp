// SPDX-License-Identifier: GPL-3.0-or-later
// A gateway killed at any moment loses no queued page: the real gateway takes pages over SNPP and
// calls them through the simulator, and is killed with SIGKILL at a random moment, again and
// again: while it takes a SEND and writes the page's file, while it calls, between. After every
// kill each file in the queue is a whole page; at the end every page that was ever seen queued
// has gone out, the first calls in the order the pages came.

#include <signal.h>

#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

#include "storage/pagequeue.h"
#include "support/gatewayprocess.h"
#include "support/modemsim.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

const QByteArray FastIni = "[Modem]\r\nInitstring=ATDP\r\nPauseRuf=0\r\n";

// The messages of the pages in the queue folder; false in `whole` for anything there that is
// neither a whole page nor a temporary file of a write.
QSet<int> QueuedMessages(const QString& folder, QString* damage) {
    QSet<int> messages;
    static const QRegularExpression page(QStringLiteral("^\\d{10}\\.RUF$"));
    static const QRegularExpression temporary(
        QStringLiteral("^\\d{10}\\.RUF\\.tmp-[A-Za-z0-9]{6}$"));
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (temporary.match(name).hasMatch()) {
            continue;
        }
        QFile f(QDir(folder).filePath(name));
        const std::optional<QueuedPage> decoded =
            page.match(name).hasMatch() && f.open(QIODevice::ReadOnly)
                ? DecodeQueuedPage(f.readAll())
                : std::nullopt;
        if (!decoded) {
            *damage += name + ' ';
            continue;
        }
        messages.insert(decoded->Message.toInt());
    }
    return messages;
}

}  // namespace

class TestGatewayCrash : public QObject {
    Q_OBJECT

  private slots:
    void killedAtAnyMoment() {
        const int kills = qEnvironmentVariableIsSet("RUFBLITZ_GATEWAY_KILLS")
                              ? qEnvironmentVariableIntValue("RUFBLITZ_GATEWAY_KILLS")
                              : 40;
        const quint32 seed = CrashSeed();
        QRandomGenerator random(seed);

        TempProgramDir home;
        ModemSim sim({"--dial-delay", "50", "--tone-delay", "5"});
        QVERIFY(sim.Start());
        sim.WriteIni(home.Path(), 2, FastIni);
        const QString folder = home.File(PageQueueFolderName);

        QSet<int> seenQueued;
        int next = 1000;
        int sends = 0;
        for (int kill = 1; kill <= kills; ++kill) {
            GatewayProcess gateway(home.Path());
            QVERIFY2(gateway.Start(), qPrintable(gateway.Errors()));
            QString damage;
            QTcpSocket socket;
            if (QueuedMessages(folder, &damage).size() < 4) {
                socket.connectToHost(QHostAddress::LocalHost, gateway.Port());
                QVERIFY(socket.waitForConnected(5000));
                socket.write(
                    QStringLiteral("PAGE 1234567\r\nMESS %1\r\nSEND\r\n").arg(++next).toLatin1());
                QVERIFY(socket.waitForBytesWritten(5000));
                ++sends;
            }
            // Mostly while it takes the page (the SEND, the file, the first steps of the call),
            // else anywhere in the calls of the pages it has (a call takes some five seconds).
            const quint32 bucket = random.bounded(10);
            QThread::usleep(bucket < 3   ? random.bounded(2000)
                            : bucket < 6 ? random.bounded(40000)
                                         : random.bounded(9000000));
            gateway.Kill();
            QVERIFY2(!gateway.Errors().contains("bleibt liegen"), qPrintable(gateway.Errors()));

            const QSet<int> queued = QueuedMessages(folder, &damage);
            QVERIFY2(damage.isEmpty(),
                     qPrintable(QStringLiteral("kill %1: %2").arg(kill).arg(damage)));
            seenQueued += queued;
        }

        // The last start sends what is left.
        GatewayProcess last(home.Path());
        QVERIFY2(last.Start(), qPrintable(last.Errors()));
        QString damage;
        QVERIFY(WaitFor([&] { return QueuedMessages(folder, &damage).isEmpty(); }, 120000));
        QVERIFY(damage.isEmpty());
        QCOMPARE(last.Stop(SIGTERM), 0);

        // Each page that went out: its message, then the hang-up, in the simulator's commands.
        const QStringList commands = sim.Commands();
        QList<int> firstCalls;
        QSet<int> sent;
        static const QRegularExpression message(QStringLiteral("^ATDT(\\d+)#;$"));
        for (qsizetype i = 0; i + 1 < commands.size(); ++i) {
            const QRegularExpressionMatch m = message.match(commands[i]);
            if (m.hasMatch() && commands[i + 1] == "ATH0") {
                const int k = m.captured(1).toInt();
                if (!sent.contains(k)) {
                    firstCalls << k;
                }
                sent.insert(k);
            }
        }
        for (const int k : seenQueued) {
            QVERIFY2(sent.contains(k), qPrintable(QStringLiteral("page %1 was queued and never "
                                                                 "went out (seed %2)")
                                                      .arg(k)
                                                      .arg(seed)));
        }
        QVERIFY2(std::is_sorted(firstCalls.begin(), firstCalls.end()),
                 qPrintable(QStringLiteral("out of order (seed %1)").arg(seed)));
        qInfo("kills=%d sends=%d queued=%lld sent=%lld", kills, sends, qsizetype(seenQueued.size()),
              qsizetype(sent.size()));
        QVERIFY(seenQueued.size() > 0);
    }
};

QTEST_GUILESS_MAIN(TestGatewayCrash)
#include "tst_gatewaycrash.moc"
