// SPDX-License-Identifier: GPL-3.0-or-later
// A page from the command line without a display: the real rufblitz binary against the modem
// simulator, beside two minimal senders of the same five commands with the same pauses and
// nothing else: a script (minimal_sender.py, run by python3) and a compiled program
// (minimal_sender.cpp). CPU time (user + system) and peak resident memory of each, from wait4.
//   bench_commandline [runs]   (default 5 of each; they take turns)
// Prints commandline_cpu_ms_*, commandline_rss_kb_* (medians) and the ratios of rufblitz to the
// script (commandline_cpu_ratio, commandline_rss_ratio) and to the compiled sender
// (commandline_cpu_ratio_compiled, commandline_rss_ratio_compiled), after checking that the
// simulator saw the same commands from all three. Without python3 the script is left out.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "outside.h"
#include "support/modemsim.h"
#include "support/process.h"

using namespace rufblitz::bench;
using rufblitz::test::ModemSim;

namespace {

const QString Number = QStringLiteral("1234567");
const QString Message = QStringLiteral("112");
// Pulse dialling: no extra pause after the dial; PauseRuf=0: no wait for the prompt.
const QByteArray Settings = "[Modem]\r\nInitstring=ATDP\r\nPauseRuf=0\r\n";
const QString Accepted = QStringLiteral("Funkruf wurde angenommen");

// What goes to the modem for this page: reset, dial prefix + network + number, log-in tone,
// message tones ended by "#", hang-up.
const QStringList Expected = {QStringLiteral("ATZ"), "ATDP01681" + Number + ";",
                              QStringLiteral("ATDT#;"), "ATDT" + Message + "#;",
                              QStringLiteral("ATH0")};

struct Sample {
    double cpuMs = 0;
    double rssKb = 0;
    double wallMs = 0;
    std::vector<double> pausesMs;  // from each OK to the next command, in the transcript
};

std::vector<double> PausesFromTranscript(const ModemSim& sim) {
    std::vector<double> out;
    double lastResultUs = -1;
    for (const QJsonObject& e : sim.Transcript()) {
        const QString kind = e.value(QStringLiteral("kind")).toString();
        const double us = e.value(QStringLiteral("mono_us")).toDouble();
        if (kind == QLatin1String("result")) {
            lastResultUs = us;
        } else if (kind == QLatin1String("command") && lastResultUs >= 0) {
            out.push_back((us - lastResultUs) / 1000.0);
        }
    }
    return out;
}

// The distribution's python3 when there is one: a wrapper found first on PATH (pyenv's shims, a
// virtual environment's script) would be measured with it.
QString Python() {
    const QString system = QStringLiteral("/usr/bin/python3");
    return QFileInfo(system).isExecutable() ? system : QStandardPaths::findExecutable("python3");
}

enum Sender { Rufblitz, Script, Compiled, SenderCount };
const char* const SenderNames[SenderCount] = {"rufblitz", "script", "compiled"};

std::optional<Sample> RunOnce(Sender sender) {
    const bool rufblitz = sender == Rufblitz;
    const char* name = SenderNames[sender];
    ModemSim sim;
    QTemporaryDir dir;
    QString home;
    QString runtime;
    if (!sim.Start() || !PrepareRunDirectories(dir, home, runtime)) {
        std::fprintf(stderr, "bench_commandline: cannot start the simulator or prepare %s\n",
                     qPrintable(dir.path()));
        return std::nullopt;
    }
    sim.WriteIni(home, 2, Settings);
    // As from a script with no display: nothing tells Qt which platform to take.
    QProcessEnvironment env = rufblitz::test::ProgramEnvironment(home, runtime);
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    const QString outFile = dir.filePath(QStringLiteral("stdout"));
    const QString errFile = dir.filePath(QStringLiteral("stderr"));

    const QStringList senderArgs{sim.Device(), Number, Message, "0"};
    QString program = QStringLiteral(RUFBLITZ_BINARY);
    QStringList args{"/#R:" + Number + "M:" + Message};
    if (sender == Script) {
        program = Python();
        args = QStringList{QStringLiteral(RUFBLITZ_BENCH_SCRIPT)} + senderArgs;
    } else if (sender == Compiled) {
        program = QStringLiteral(RUFBLITZ_BENCH_SENDER);
        args = senderArgs;
    }
    const double start = MonotonicMs();
    const Reaped r = RunMeasured(program, args, env, outFile, errFile,
                                 dir.filePath(QStringLiteral("rusage")), 180000);
    Sample s;
    s.wallMs = MonotonicMs() - start;
    const QString out = ReadText(outFile);
    if (!r.inTime || r.exitCode != 0 || (rufblitz && out != Accepted + '\n')) {
        std::fprintf(stderr,
                     "bench_commandline: the page from %s failed (exit %d, signal %d, in time %d)"
                     ":\n%s%s\n",
                     name, r.exitCode, r.signal, int(r.inTime), qPrintable(out),
                     qPrintable(ReadText(errFile)));
        return std::nullopt;
    }
    const QStringList commands = sim.Commands();
    if (commands != Expected) {
        std::fprintf(stderr, "bench_commandline: %s sent %s, expected %s\n", name,
                     qPrintable(commands.join('|')), qPrintable(Expected.join('|')));
        return std::nullopt;
    }
    s.cpuMs = r.cpuMs;
    s.rssKb = double(r.maxRssKb);
    s.pausesMs = PausesFromTranscript(sim);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const bool script = !Python().isEmpty();
    if (!script) {
        std::fprintf(stderr, "bench_commandline: no python3, the script is left out\n");
    }

    std::vector<double> cpu[SenderCount];
    std::vector<double> rss[SenderCount];
    std::vector<double> wall[SenderCount];
    std::vector<std::vector<double>> pauses[SenderCount];
    for (int i = 0; i < runs; ++i) {
        for (int which = 0; which < SenderCount; ++which) {
            if (which == Script && !script) {
                continue;
            }
            const std::optional<Sample> s = RunOnce(Sender(which));
            if (!s) {
                return 1;
            }
            cpu[which].push_back(s->cpuMs);
            rss[which].push_back(s->rssKb);
            wall[which].push_back(s->wallMs);
            pauses[which].push_back(s->pausesMs);
        }
    }

    std::printf("commandline_runs=%d\n", runs);
    std::printf("commandline_commands=%s\n", qPrintable(Expected.join('|')));
    double cpuMedian[SenderCount] = {};
    double rssMedian[SenderCount] = {};
    for (int which = 0; which < SenderCount; ++which) {
        if (cpu[which].empty()) {
            continue;
        }
        // The median of each pause over the runs: all have to wait alike.
        std::vector<double> pauseMedians;
        for (size_t k = 0; k < pauses[which].front().size(); ++k) {
            std::vector<double> column;
            for (const std::vector<double>& run : pauses[which]) {
                column.push_back(k < run.size() ? run[k] : 0.0);
            }
            pauseMedians.push_back(Median(column));
        }
        cpuMedian[which] = Median(cpu[which]);
        rssMedian[which] = Median(rss[which]);
        const char* name = SenderNames[which];
        std::printf("commandline_pauses_ms_%s=%s\n", name, qPrintable(Joined(pauseMedians, 1)));
        std::printf("commandline_wall_ms_%s=%.0f\n", name, Median(wall[which]));
        std::printf("commandline_cpu_ms_runs_%s=%s\n", name, qPrintable(Joined(cpu[which], 1)));
        std::printf("commandline_rss_kb_runs_%s=%s\n", name, qPrintable(Joined(rss[which])));
        std::printf("commandline_cpu_ms_%s=%.1f\n", name, cpuMedian[which]);
        std::printf("commandline_rss_kb_%s=%.0f\n", name, rssMedian[which]);
    }
    if (script) {
        std::printf("commandline_cpu_ratio=%s\n",
                    qPrintable(Ratio(cpuMedian[Rufblitz], cpuMedian[Script])));
        std::printf("commandline_rss_ratio=%s\n",
                    qPrintable(Ratio(rssMedian[Rufblitz], rssMedian[Script])));
    }
    std::printf("commandline_cpu_ratio_compiled=%s\n",
                qPrintable(Ratio(cpuMedian[Rufblitz], cpuMedian[Compiled])));
    std::printf("commandline_rss_ratio_compiled=%s\n",
                qPrintable(Ratio(rssMedian[Rufblitz], rssMedian[Compiled])));
    std::printf(
        "bench_commandline: a page from the command line costs rufblitz %.1f ms CPU and %.0f kB "
        "at its peak; the script %.1f ms and %.0f kB, the compiled sender %.1f ms and %.0f kB "
        "(medians of %d runs)\n",
        cpuMedian[Rufblitz], rssMedian[Rufblitz], cpuMedian[Script], rssMedian[Script],
        cpuMedian[Compiled], rssMedian[Compiled], runs);
    return 0;
}
