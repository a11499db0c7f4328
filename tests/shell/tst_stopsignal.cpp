// A signal to end the program (SIGTERM) while the main window runs a call: the call is cut short
// as from the command line, logged as cancelled, and the program's event loop ends with status 1
// once the transmission window has closed. Real windows offscreen, a real signal to this process,
// the scripted modem in simulated time.

#include <signal.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "common/programstate.h"
#include "platform/stopsignals.h"
#include "shell/hauptform.h"
#include "shell/windows.h"
#include "storage/log.h"
#include "storage/recipients.h"
#include "storage/settings.h"
#include "support/forwardingport.h"
#include "support/scriptedport.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

class TestStopSignal : public QObject {
    Q_OBJECT

  private slots:
    void signalDuringTheMainWindowsCall() {
        TempProgramDir dir;
        ProgramState state;
        state.ProgramDirectory = dir.Path();
        QVERIFY(LoadSettings(state.IniPath(), state.Settings));
        state.Settings.PauseRuf = 27;
        SimulatedTime time(state);
        ScriptedPort modem(time.clock, time.pump);
        state.NewSerialPort = [&]() -> std::unique_ptr<SerialPort> {
            return std::make_unique<ForwardingPort>(modem);
        };
        AddRecipient(state.BookPath(), "Meier", "1234567", "112");
        StopSignals stopSignals;
        Hauptform main(state);
        connect(&stopSignals, &StopSignals::Received, &main, [&main] { EndForSignal(main); });
        main.Load();
        QTest::keyClick(main.findChild<QComboBox*>("cboName"), Qt::Key_Home);

        // 5 s into the wait for the network's prompt, which ends at 28.1 s.
        time.pump.After(5000, [] { ::raise(SIGTERM); });
        QTimer::singleShot(0, &main, [&main] {
            QTest::mouseClick(main.findChild<QPushButton*>("cmdSenden"), Qt::LeftButton);
        });
        const int status = QCoreApplication::exec();

        QCOMPARE(status, 1);
        const QStringList writes = modem.Writes();
        QCOMPARE(writes, (QStringList{"ATZ\r", "ATDT016811234567;\r", "ATH0\r"}));
        QCOMPARE(modem.Events.last().what, QStringLiteral("close"));
        QVERIFY(modem.Events.last().atMs < 5000 + 2000);
        const QList<LogRecord> log = ReadLog(state.LogPath());
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].Name.trimmed(), QStringLiteral("Meier"));
        QCOMPARE(log[0].Result.trimmed(), QStringLiteral("Ruf wurde abgebrochen!"));
        state.NewSerialPort = nullptr;
    }
};

QTEST_MAIN(TestStopSignal)
#include "tst_stopsignal.moc"
