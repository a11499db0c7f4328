// SPDX-License-Identifier: GPL-3.0-or-later
// The real binary on a configured port that no modem can be reached through: a device that is no
// serial port, and one that another run's lock file holds, a run that still goes on or one of
// another account that was killed. Each is refused before any byte, with exit status 2 and no log
// record, and the user is told what blocks the port, on standard error and in the trace.

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "storage/log.h"
#include "support/foreignuser.h"
#include "support/modemsim.h"
#include "support/permissions.h"
#include "support/process.h"
#include "support/testsupport.h"
#include "support/tracelines.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

const QString PortUnavailable =
    QStringLiteral("Der COM-Port kann nicht geöffnet werden! Prüfen Sie den Anschluß!");
const QByteArray Quick = "[Modem]\r\nInitstring=ATDP\r\nPauseRuf=0\r\n";
const QStringList Page{"/#R:1234567M:112"};

// Where Qt's serial port keeps the lock of `device`: LCK.. and its name, /dev/ left out.
QString LockOf(QString device) {
    if (device.startsWith("/dev/")) {
        device.remove(0, 5);
    }
    return "/var/lock/LCK.." + device.replace('/', '_');
}

// A page that holds the port: started, and in the middle of dialling.
bool StartHolding(QProcess& run, const ModemSim& sim, const QString& home, const QString& runtime) {
    run.setProcessEnvironment(ProgramEnvironment(home, runtime));
    run.start(QStringLiteral(RUFBLITZ_BINARY), Page);
    return run.waitForStarted() && sim.WaitForEvent("command", 2);
}

}  // namespace

class PortTest : public QObject {
    Q_OBJECT

  private slots:
    void notASerialPort_data();
    void notASerialPort();
    void lockOfARunningPage();
    void lockLeftByAKilledRunOfAnotherAccount();
};

void PortTest::notASerialPort_data() {
    QTest::addColumn<QString>("device");  // "<home>/...": in the program's directory
    QTest::addColumn<QString>("kind");
    QTest::newRow("/dev/null") << "/dev/null"
                               << "ein Gerät anderer Art";
    QTest::newRow("regular file") << "<home>/modem.txt"
                                  << "eine gewöhnliche Datei";
    QTest::newRow("directory") << "<home>/modem"
                               << "ein Verzeichnis";
}

void PortTest::notASerialPort() {
    QFETCH(QString, device);
    QFETCH(QString, kind);
    TempProgramDir home;
    device.replace("<home>", home.Path());
    home.Write("modem.txt", "");
    QVERIFY(QDir(home.Path()).mkdir("modem"));
    home.Write("Rufblitz.INI", Quick + "[Ports]\r\nCOM2=" + QFile::encodeName(device) + "\r\n");

    const Outcome o = RunRufblitz(home.Path(), Page);
    const QString refusal =
        PortUnavailable + " " + device + " ist kein serieller Anschluß, sondern " + kind + ".";
    QCOMPARE(o.status, 2);
    QCOMPARE(o.out, QString());
    QCOMPARE(o.told, QStringList{refusal});
    QVERIFY(!QFile::exists(home.File(LogFileName)));
    QCOMPARE(home.Read("modem.txt"), QByteArray());
    QCOMPARE(
        TraceBody(home.Read("LETZTERRUF.TXT")),
        (QStringList{"Anschluß COM2 (" + device + "), 2400,N,8,1", "Ergebnis: " + refusal, ""}));
}

// A second page while the first still dials: refused, with the first one's lock and process.
void PortTest::lockOfARunningPage() {
    ModemSim sim({"--dial-delay", "60000"});
    QVERIFY(sim.Start());
    TempProgramDir home;
    sim.WriteIni(home.Path(), 2, Quick);
    const QTemporaryDir runtime;
    QProcess first;
    QVERIFY(StartHolding(first, sim, home.Path(), runtime.path()));
    QVERIFY2(QFile::exists(LockOf(sim.Device())), qPrintable(LockOf(sim.Device())));
    const qint64 pid = first.processId();

    const Outcome second = RunRufblitz(home.Path(), Page);
    first.kill();
    first.waitForFinished();
    QFile::remove(LockOf(sim.Device()));
    QCOMPARE(second.status, 2);
    QCOMPARE(second.out, QString());
    QCOMPARE(second.told,
             QStringList{PortUnavailable +
                         QStringLiteral(" Die Sperrdatei %1 des Benutzers %2 sperrt den Anschluß "
                                        "für den Prozess %3, der noch läuft. Beenden Sie dieses "
                                        "Programm und versuchen Sie es noch einmal.")
                             .arg(LockOf(sim.Device()), OwnUserName())
                             .arg(pid)});
}

// Root's page killed in the middle of a call (as a monitoring system's time limit ends it with
// SIGKILL) leaves its lock; the next page, another user's, names it and that its run is gone.
void PortTest::lockLeftByAKilledRunOfAnotherAccount() {
    if (!WhyNoOtherUser().isEmpty()) {
        QSKIP(qPrintable(WhyNoOtherUser()));
    }
    ModemSim sim({"--dial-delay", "60000"});
    QVERIFY(sim.Start());
    // The simulator's terminal itself: the link to it lies in a folder only root may enter.
    const QString device = QFileInfo(sim.Device()).symLinkTarget();
    UnprivilegedDir home;
    QVERIFY(home.IsValid());
    QVERIFY(home.Write("Rufblitz.INI",
                       Quick + "[Ports]\r\nCOM2=" + QFile::encodeName(device) + "\r\n"));
    QVERIFY(::chmod(QFile::encodeName(device).constData(), 0666) == 0);
    const QTemporaryDir runtime;
    QProcess killed;
    QVERIFY(StartHolding(killed, sim, home.Path(), runtime.path()));
    const qint64 pid = killed.processId();
    killed.kill();
    QVERIFY(killed.waitForFinished());
    const QString lock = LockOf(device);
    QVERIFY2(QFile::exists(lock), qPrintable(lock));
    // What root's run left besides, so that only the next page's own files are looked at.
    QFile::remove(home.File("LETZTERRUF.TXT"));
    const QByteArray log = home.Read(LogFileName);
    const qsizetype commands = sim.Commands().size();

    const Outcome next = RunRufblitzAsOtherUser(home.Path(), Page);
    QFile::remove(lock);
    const QString refusal =
        PortUnavailable + QStringLiteral(
                              " Die Sperrdatei %1 des Benutzers root sperrt den "
                              "Anschluß, doch ihr Prozess %2 läuft nicht mehr. Der "
                              "Systemverwalter kann die Datei löschen.")
                              .arg(lock)
                              .arg(pid);
    QCOMPARE(next.status, 2);
    QCOMPARE(next.out, QString());
    QCOMPARE(next.told, QStringList{refusal});
    QCOMPARE(sim.Commands().size(), commands);
    QCOMPARE(home.Read(LogFileName), log);
    const QStringList trace = TraceBody(home.Read("LETZTERRUF.TXT"));
    QCOMPARE(trace.mid(trace.size() - 2), (QStringList{"Ergebnis: " + refusal, ""}));
}

QTEST_GUILESS_MAIN(PortTest)
#include "tst_port.moc"
