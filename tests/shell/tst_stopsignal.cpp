// SPDX-License-Identifier: GPL-3.0-or-later
// A signal to end the program (SIGTERM) while the main window runs a call: the call is cut short
// as from the command line, logged as cancelled, and the program's event loop ends with status 1
// once the transmission window has closed. Real windows offscreen, a real signal to this process,
// the modem simulator through the real serial port, in real time.

#include <signal.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QJsonObject>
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
#include "support/modemsim.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

class TestStopSignal : public QObject {
    Q_OBJECT

  private slots:
    void signalDuringTheMainWindowsCall() {
        ModemSim sim({"--dial-delay", "50"});
        QVERIFY(sim.Start());
        TempProgramDir dir;
        sim.WriteIni(dir.Path(), 2, "[Modem]\r\nPauseRuf=27\r\n");
        ProgramState state;
        state.Paths.ProgramDirectory = dir.Path();
        QVERIFY(LoadSettings(state.Paths.IniPath(), state.Settings));
        AddRecipient(state.Paths.BookPath(), "Meier", "1234567", "112");
        StopSignals stopSignals;
        Hauptform main(state);
        connect(&stopSignals, &StopSignals::Received, &main, [&main] { EndForSignal(main); });
        main.Load();
        QTest::keyClick(main.findChild<QComboBox*>("cboName"), Qt::Key_Home);

        // In the wait for the network's prompt, which would last 34 s after the dial.
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, &main, [&] {
            if (sim.Events("result").size() == 2) {
                poll.stop();
                QTimer::singleShot(300, [] { ::raise(SIGTERM); });
            }
        });
        poll.start();
        QTimer::singleShot(0, &main, [&main] {
            QTest::mouseClick(main.findChild<QPushButton*>("cmdSenden"), Qt::LeftButton);
        });
        // The program's own loop, as the window module runs it; a bound only against a hang.
        QTimer::singleShot(20000, [] { QCoreApplication::exit(99); });
        const int status = QCoreApplication::exec();

        QCOMPARE(status, 1);
        QCOMPARE(sim.Commands(), (QStringList{"ATZ", "ATDT016811234567;", "ATH0"}));
        QVERIFY(sim.WaitForEvent("port", 2));
        QCOMPARE(sim.Events("port").last().value("state").toString(), QString("closed"));
        const QList<LogRecord> log = ReadLog(state.Paths.LogPath());
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].Name.trimmed(), QStringLiteral("Meier"));
        QCOMPARE(log[0].Result.trimmed(), QStringLiteral("Ruf wurde abgebrochen!"));
    }
};

QTEST_MAIN(TestStopSignal)
#include "tst_stopsignal.moc"
