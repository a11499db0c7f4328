// SPDX-License-Identifier: GPL-3.0-or-later
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <optional>

#include "common/programstate.h"
#include "platform/serialport.h"
#include "storage/settings.h"
#include "support/modemsim.h"
#include "support/testsupport.h"
#include "transmission/modemreplies.h"

using namespace rufblitz;
using namespace rufblitz::test;

// The same waits against the modem simulator, through the real serial port in real time.
class ModemRepliesSimTest : public QObject {
    Q_OBJECT

    struct Rig {
        explicit Rig(const QStringList& options) : sim(options) {}
        bool Open() {
            if (!sim.Start()) {
                return false;
            }
            sim.WriteIni(dir.Path(), 2);
            state.Paths.ProgramDirectory = dir.Path();
            if (!LoadSettings(state.Paths.IniPath(), state.Settings)) {
                return false;
            }
            port = std::make_unique<QtSerialPort>();
            port->Configure(PortConfigFor(state.Settings).value_or(PortConfig{}));
            return port->Open() == OpenResult::Opened;
        }
        // One wait to its end, on the event loop in real time.
        CallOutcome WaitForResponse(const QString& command, const QString& expected, int limit) {
            std::optional<CallOutcome> outcome;
            const QMetaObject::Connection c = QObject::connect(
                &wait, &ReplyWait::Ended, [&outcome](CallOutcome o) { outcome = o; });
            wait.Start(*port, command, expected, limit);
            WaitFor([&outcome] { return outcome.has_value(); }, 30000);
            QObject::disconnect(c);
            return outcome.value_or(CallOutcome::Accepted);
        }
        TempProgramDir dir;
        ModemSim sim;
        ProgramState state;
        ReplyWait wait{*state.Adapters.Clock};
        std::unique_ptr<QtSerialPort> port;
    };

  private slots:
    void replies_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("outcome");
        QTest::newRow("ok") << QStringList{} << "ATZ\r" << int(CallOutcome::Ok);
        QTest::newRow("reply in two pieces")
            << QStringList{"--split", "150"} << "ATZ\r" << int(CallOutcome::Ok);
        QTest::newRow("lower case")
            << QStringList{"--lowercase"} << "ATZ\r" << int(CallOutcome::Ok);
        QTest::newRow("busy") << QStringList{"--on-dial", "busy", "--dial-delay", "100"}
                              << "ATDT016811234567;\r" << int(CallOutcome::Busy);
        QTest::newRow("error") << QStringList{"--error-on", "1"} << "ATZ\r"
                               << int(CallOutcome::Error);
    }
    void replies() {
        QFETCH(QStringList, options);
        QFETCH(QString, command);
        QFETCH(int, outcome);
        Rig rig(options);
        QVERIFY(rig.Open());
        QCOMPARE(int(rig.WaitForResponse(command, "OK", 5)), outcome);
        QVERIFY(rig.wait.ResponseBuffer().startsWith(command));  // the modem's echo
        QVERIFY(rig.sim.WaitForEvent("command"));
        QCOMPARE(rig.sim.Commands(), QStringList{command.chopped(1)});
    }

    void silenceRunsIntoTheLimit() {
        Rig rig({"--silent"});
        QVERIFY(rig.Open());
        QElapsedTimer t;
        t.start();
        QCOMPARE(rig.WaitForResponse("ATZ\r", "OK", 1), CallOutcome::NoResponse);
        // Whole seconds: more than one, at most about two.
        QVERIFY2(t.elapsed() >= 1000 && t.elapsed() < 2600,
                 qPrintable(QString::number(t.elapsed())));
        QVERIFY(rig.port->IsOpen());
    }

    void cancellationClosesThePort() {
        Rig rig({"--silent"});
        QVERIFY(rig.Open());
        QTimer::singleShot(300, [&] { rig.wait.Cancel(); });
        QElapsedTimer t;
        t.start();
        QCOMPARE(rig.WaitForResponse("ATDT#;\r", "OK", 20), CallOutcome::Cancelled);
        QVERIFY(t.elapsed() < 1000);
        QVERIFY(!rig.port->IsOpen());
        QVERIFY(rig.sim.WaitForEvent("port", 2));  // opened, then closed
    }

    void vanishedModemIsSilent() {
        Rig rig({"--exit-on", "1"});
        QVERIFY(rig.Open());
        QCOMPARE(rig.WaitForResponse("ATZ\r", "OK", 1), CallOutcome::NoResponse);
        QVERIFY(!rig.port->IsOpen());
        // A dead port is harmless: the next wait writes into nothing and times out again.
        QCOMPARE(rig.WaitForResponse("ATZ\r", "OK", 0), CallOutcome::NoResponse);
    }
};

QTEST_MAIN(ModemRepliesSimTest)
#include "tst_modemreplies_modemsim.moc"
