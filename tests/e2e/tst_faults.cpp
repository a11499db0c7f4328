// SPDX-License-Identifier: GPL-3.0-or-later
// A misbehaving or vanishing modem during a call: the real transmission window and serial port
// against the simulator, which vanishes, talks garbage, babbles without end, answers too late
// or floods. Every call must end with the right outcome, logged, with the port given back, the
// window gone and the memory bounded.

#include <QFile>
#include <QJsonObject>
#include <QTest>
#include <QTimer>

#include "common/programstate.h"
#include "dialogs/frmsenden.h"
#include "memoryuse.h"
#include "platform/serialport.h"
#include "storage/log.h"
#include "storage/settings.h"
#include "support/fakemainwindow.h"
#include "support/forwardingport.h"
#include "support/modemsim.h"
#include "support/testsupport.h"
#include "transmission/modemreplies.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

const QByteArray ModemIni = "[Modem]\r\nPort=2\r\nInitstring=ATDP\r\nPauseRuf=0\r\n";
const QString Accepted = QStringLiteral("Funkruf wurde angenommen");
const QString NoResponse = QStringLiteral("Modem antwortete nicht!");
const QStringList WholeCall{"ATZ", "ATDP016811234567;", "ATDT#;", "ATDT0815#;", "ATH0"};

// What the port may hold unread, and so the most one read can add to the reply buffer.
constexpr qsizetype OneRead = 64 * 1024;
}  // namespace

class FaultsTest : public QObject {
    Q_OBJECT

  private slots:
    void duringCall_data();
    void duringCall();
};

void FaultsTest::duringCall_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<bool>("vanishes");

    QTest::newRow("vanishes during the reset")
        << QStringList{"--exit-on", "1"} << NoResponse << QStringList{"ATZ"} << true;
    QTest::newRow("garbage") << QStringList{"--garbage-on", "1"} << NoResponse << QStringList{"ATZ"}
                             << false;
    QTest::newRow("endless bytes without a line end")
        << QStringList{"--babble-on", "1"} << NoResponse << QStringList{"ATZ"} << false;
    QTest::newRow("answers after the limit")
        << QStringList{"--reply-delay", "8000"} << NoResponse << QStringList{"ATZ"} << false;
    QTest::newRow("floods 5 MB before the dial's reply")
        << QStringList{"--flood-on", "2", "--flood-bytes", "5000000"} << Accepted << WholeCall
        << false;
}

void FaultsTest::duringCall() {
    QFETCH(QStringList, options);
    QFETCH(QString, outcome);
    QFETCH(QStringList, commands);
    QFETCH(bool, vanishes);

    TempProgramDir dir;
    ProgramState state;
    state.Paths.ProgramDirectory = dir.Path();
    state.Adapters.Pauses = {0, 0, 0, 0};
    FakeMainWindow main(state);
    main.Name = QStringLiteral("Anna Muster");
    main.Number->setText(QStringLiteral("1234567"));
    main.Message->setText(QStringLiteral("0815"));

    ModemSim sim(QStringList{"--dial-delay", "50", "--tone-delay", "5"} + options);
    QVERIFY(sim.Start());
    sim.WriteIni(dir.Path(), 2, ModemIni);
    QVERIFY(LoadSettings(state.Paths.IniPath(), state.Settings));
    // The window destroys its port; this one outlives it, so that it can be asked afterwards.
    QtSerialPort port;
    state.Adapters.NewSerialPort = [&port] { return std::make_unique<ForwardingPort>(port); };

    // The peak counts, not what is left once the call has freed it: sampled while it runs.
    const qint64 before = MemoryInUseKb();
    qint64 peak = before;
    QTimer sampler;
    sampler.setInterval(20);
    QObject::connect(&sampler, &QTimer::timeout, [&peak] { peak = qMax(peak, MemoryInUseKb()); });
    sampler.start();
    qsizetype buffered = 0;
    {
        FrmSenden w(state, main.Page());
        w.exec();
        QVERIFY(!w.isVisible());
        buffered = w.Plan().Sequence().ResponseBuffer().size();
    }
    sampler.stop();
    peak = qMax(peak, MemoryInUseKb());

    QCOMPARE(state.Shared.OutcomeText(), outcome);
    QCOMPARE(sim.Commands(), commands);
    const QList<LogRecord> log = ReadLog(dir.File(LogFileName));
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.first().Name.trimmed(), QStringLiteral("Anna Muster"));
    QCOMPARE(log.first().Result.trimmed(), outcome);
    QCOMPARE(main.ResultTag, QStringLiteral("frmSenden"));

    QVERIFY(!port.IsOpen());
    if (!vanishes) {
        QVERIFY(sim.WaitForEvent("port", 2));
        QCOMPARE(sim.Events("port").last().value("state").toString(), QStringLiteral("closed"));
    }

    // Whatever the modem sent, the reply buffer keeps no more than its limit and one read.
    QVERIFY2(buffered <= ResponseBufferLimit + OneRead, qPrintable(QString::number(buffered)));
    qint64 sentBytes = 0;
    for (const QJsonObject& e : sim.Events("tx")) {
        sentBytes +=
            e.contains("bytes") ? e.value("bytes").toInteger() : e.value("data").toString().size();
    }
    qInfo("modem sent %lld bytes, %s %lld kB, peak %lld kB", sentBytes, MemoryMeasure, before,
          peak);
    QVERIFY2(peak - before < 8 * 1024,
             qPrintable(QStringLiteral("%1 kB -> %2 kB").arg(before).arg(peak)));
}

QTEST_MAIN(FaultsTest)
#include "tst_faults.moc"
