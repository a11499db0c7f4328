// SPDX-License-Identifier: GPL-3.0-or-later
// The paging gateway, the real program against the modem simulator:
//   gateway_overhead_ratio     time from SEND to its 250 over the time of the same page from the
//                              command line, both whole calls (target <= 1.01)
//   gateway_two_modem_speedup  the time of 20 queued pages through one simulated modem over the
//                              time through two (target >= 1.9)
//   gateway_idle_cpu_fraction  the gateway's CPU time over wall time with 32 open idle sessions
//                              (target <= 0.001)
//   gateway_rss_ratio          the gateway's resident memory with 1000 pages queued over that
//                              with an empty queue (target <= 1.5)
// Arguments: [pages for the speedup, default 20] [seconds of idle, default 20]
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "outside.h"
#include "storage/pagequeue.h"
#include "support/gatewayprocess.h"
#include "support/modemsim.h"
#include "support/process.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

const QByteArray FastIni = "[Modem]\r\nInitstring=ATDP\r\nPauseRuf=0\r\n";

QByteArray Line(QTcpSocket& socket, int timeoutMs = 120000) {
    QByteArray line;
    WaitFor(
        [&] {
            if (socket.canReadLine()) {
                line = socket.readLine();
                return true;
            }
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        timeoutMs);
    return line.trimmed();
}

// Seconds from SEND to its reply for one page, and whether it was accepted.
double TimedSend(quint16 port, const QString& number) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000) || !Line(socket).startsWith("220")) {
        return -1;
    }
    socket.write(QStringLiteral("PAGE %1\r\nMESS 112\r\n").arg(number).toLatin1());
    Line(socket);
    Line(socket);
    QElapsedTimer timer;
    timer.start();
    socket.write("SEND\r\n");
    const bool accepted = Line(socket).startsWith("250");
    return accepted ? timer.nsecsElapsed() / 1e9 : -1;
}

double OverheadRatio() {
    TempProgramDir home;
    ModemSim sim({"--dial-delay", "200"});
    if (!sim.Start()) {
        return -1;
    }
    sim.WriteIni(home.Path(), 2, FastIni);
    QElapsedTimer timer;
    timer.start();
    const Outcome direct = RunRufblitz(home.Path(), {"/#R:1234567M:112"});
    const double commandLine = timer.nsecsElapsed() / 1e9;
    if (direct.status != 0) {
        return -1;
    }
    GatewayProcess gateway(home.Path());
    if (!gateway.Start()) {
        return -1;
    }
    const double viaGateway = TimedSend(gateway.Port(), "1234567");
    std::printf("gateway_send_s=%.3f\ncommandline_page_s=%.3f\n", viaGateway, commandLine);
    return viaGateway > 0 ? viaGateway / commandLine : -1;
}

// Seconds until `pages` pages queued at once have all been called, through `modems` simulated
// modems.
double QueueDrain(int modems, int pages) {
    TempProgramDir home;
    std::vector<std::unique_ptr<ModemSim>> sims;
    QByteArray ini = "[Ports]\r\n";
    QStringList numbers;
    for (int i = 0; i < modems; ++i) {
        sims.push_back(std::make_unique<ModemSim>(QStringList{"--dial-delay", "200"}));
        if (!sims.back()->Start()) {
            return -1;
        }
        ini += "COM" + QByteArray::number(i + 2) + '=' + QFile::encodeName(sims.back()->Device()) +
               "\r\n";
        numbers << QString::number(i + 2);
    }
    ini += FastIni + "[SNPP]\r\nModems=" + numbers.join(',').toLatin1() + "\r\n";
    home.Write("Rufblitz.INI", ini);
    GatewayProcess gateway(home.Path());
    if (!gateway.Start()) {
        return -1;
    }
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, gateway.Port());
    if (!socket.waitForConnected(5000) || !Line(socket).startsWith("220")) {
        return -1;
    }
    QByteArray transaction;
    for (int i = 0; i < pages; ++i) {
        transaction += "PAGE " + QByteArray::number(1000000 + i) + "\r\n";
    }
    socket.write(transaction + "MESS 1\r\n");
    for (int i = 0; i <= pages; ++i) {
        Line(socket);
    }
    QElapsedTimer timer;
    timer.start();
    socket.write("SEND\r\n");
    const bool accepted = Line(socket, pages * 60000).startsWith("250");
    return accepted ? timer.nsecsElapsed() / 1e9 : -1;
}

double IdleCpuFraction(int seconds) {
    TempProgramDir home;
    GatewayProcess gateway(home.Path());
    if (!gateway.Start()) {
        return -1;
    }
    std::vector<std::unique_ptr<QTcpSocket>> sessions;
    for (int i = 0; i < 32; ++i) {
        sessions.push_back(std::make_unique<QTcpSocket>());
        sessions.back()->connectToHost(QHostAddress::LocalHost, gateway.Port());
        if (!sessions.back()->waitForConnected(5000) || !Line(*sessions.back()).startsWith("220")) {
            return -1;
        }
    }
    const auto pid = pid_t(gateway.Process().processId());
    // The scheduler's count in ns: clock ticks (10 ms) are too coarse for a figure this small.
    const std::optional<double> before = bench::RunTimeMs(pid);
    QElapsedTimer timer;
    timer.start();
    // Within the idle limit of a minute: the sessions stay open.
    QThread::sleep(seconds);
    const std::optional<double> after = bench::RunTimeMs(pid);
    if (!before || !after) {
        return -1;
    }
    const double wallMs = double(timer.nsecsElapsed()) / 1e6;
    std::printf("gateway_idle_cpu_ms=%.3f\ngateway_idle_wall_ms=%.0f\n", *after - *before, wallMs);
    return (*after - *before) / wallMs;
}

// The resident memory of a gateway that has settled with `queued` pages waiting (its first call
// hangs in the dial meanwhile).
qint64 SettledRssKb(int queued) {
    TempProgramDir home;
    ModemSim sim({"--dial-delay", "600000"});
    if (!sim.Start()) {
        return -1;
    }
    sim.WriteIni(home.Path(), 2, FastIni);
    PageQueue queue(home.Path());
    QList<QueuedPage> none;
    QStringList problems;
    queue.Load(&none, &problems);
    QList<QueuedPage> pages;
    for (int i = 0; i < queued; ++i) {
        QueuedPage page;
        page.Label = page.Number = QString::number(1000000 + i);
        page.Message = "112";
        page.NumberAsName = true;
        page.Origin = "SNPP 127.0.0.1:40000";
        pages << page;
    }
    if (!queue.Add(pages)) {
        return -1;
    }
    GatewayProcess gateway(home.Path());
    if (!gateway.Start()) {
        return -1;
    }
    QThread::msleep(1500);
    return bench::VmRssKb(pid_t(gateway.Process().processId())).value_or(-1);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int pages = argc > 1 ? std::atoi(argv[1]) : 20;
    const int idleSeconds = argc > 2 ? std::atoi(argv[2]) : 20;

    std::printf("gateway_overhead_ratio=%.4f\n", OverheadRatio());
    std::fflush(stdout);

    const double one = QueueDrain(1, pages);
    const double two = QueueDrain(2, pages);
    std::printf("gateway_one_modem_s=%.3f\ngateway_two_modems_s=%.3f\n", one, two);
    std::printf("gateway_two_modem_speedup=%.3f\n", one > 0 && two > 0 ? one / two : -1.0);
    std::fflush(stdout);

    std::printf("gateway_idle_cpu_fraction=%.6f\n", IdleCpuFraction(idleSeconds));
    std::fflush(stdout);

    const qint64 empty = SettledRssKb(0);
    const qint64 full = SettledRssKb(PageQueueCapacity);
    std::printf("gateway_rss_empty_kb=%lld\ngateway_rss_1000_kb=%lld\n", empty, full);
    std::printf("gateway_rss_ratio=%.3f\n", empty > 0 && full > 0 ? double(full) / empty : -1.0);
    return 0;
}
