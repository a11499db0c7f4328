// SPDX-License-Identifier: GPL-3.0-or-later
#include "gateway/gateway.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "common/console.h"
#include "common/programstate.h"
#include "gateway/handover.h"
#include "gateway/pagerlookup.h"
#include "gateway/queuerunner.h"
#include "gateway/sequencepagecaller.h"
#include "gateway/snppserver.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/singleinstance.h"
#include "storage/pagequeue.h"
#include "storage/settings.h"

namespace rufblitz {

namespace {

// The same words as any other start of the program while one runs.
const QString AlreadyRunning = QStringLiteral("Das Programm ist bereits gestartet");
const QString CommandLineOrigin = QStringLiteral("Befehlszeile");
// How long the end may wait for the call in progress to stop.
constexpr int StopGraceMs = 3000;
// The first descriptor systemd hands over (SD_LISTEN_FDS_START).
constexpr int FirstInheritedFd = 3;

int signalPipe[2] = {-1, -1};

void OnSignal(int number) {
    const char byte = char(number);
    // Nothing else is safe in a signal handler; a full pipe means a stop is on its way already.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM, SIGINT and SIGHUP end the gateway from its event loop.
bool WatchSignals() {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(number, &action, nullptr);
    }
    // A client that has gone must not end us when we answer it.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

// The listening socket systemd handed over (socket activation), or -1.
int InheritedSocket() {
    const QByteArray pid = qgetenv("LISTEN_PID");
    const QByteArray fds = qgetenv("LISTEN_FDS");
    if (pid.isEmpty() || fds.isEmpty() || pid.toLongLong() != qint64(::getpid()) ||
        fds.toInt() < 1) {
        return -1;
    }
    // Not for the programs we might start.
    qunsetenv("LISTEN_PID");
    qunsetenv("LISTEN_FDS");
    qunsetenv("LISTEN_FDNAMES");
    ::fcntl(FirstInheritedFd, F_SETFD, FD_CLOEXEC);
    return FirstInheritedFd;
}

// A command-line start of the same user hands its pages over and waits for their outcomes.
void TakeHandOver(QueueRunner& runner, HandOverRequest* request) {
    const auto send = [request](const HandOverMessage& message) {
        request->Send(EncodeHandOverMessage(message));
    };
    std::optional<QList<QueuedPage>> pages = DecodeHandOverRequest(request->Request());
    if (!pages) {
        request->Close();
        return;
    }
    for (QueuedPage& page : *pages) {
        page.Origin = CommandLineOrigin;
    }
    QString refusal;
    Submission* submission = runner.Submit(*pages, &refusal);
    if (submission == nullptr) {
        TellOnConsole(QStringLiteral("Befehlszeile abgewiesen: ") + refusal);
        send({HandOverMessage::Refused, 0, refusal, {}});
        request->Close();
        return;
    }
    QObject::connect(submission, &Submission::StatusChanged, request,
                     [send](qsizetype index, const QString& status) {
                         send({HandOverMessage::Status, index, status, {}});
                     });
    QObject::connect(submission, &Submission::Problem, request, [send](const QString& problem) {
        send({HandOverMessage::Problem, 0, problem, {}});
    });
    QObject::connect(submission, &Submission::Finished, request, [send, request, submission] {
        const QList<PlannedOutcome>& outcomes = submission->Outcomes();
        for (qsizetype i = 0; i < outcomes.size(); ++i) {
            send({HandOverMessage::Outcome, i, QString(), outcomes[i]});
        }
        send({HandOverMessage::Done, 0, QString(), {}});
        request->Close();
    });
}

}  // namespace

QList<int> GatewayModems(const QString& iniPath, const Settings& settings, QStringList* problems) {
    const QString value =
        ReadIniValue(iniPath, QStringLiteral("SNPP"), QStringLiteral("Modems"), QString());
    QList<int> ports;
    for (const QString& part : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int com = part.trimmed().toInt(&ok);
        if (!ok || com < 1 || com > 4) {
            problems->append(
                QStringLiteral("[SNPP] Modems: \"%1\" ist keine Schnittstelle von COM1 bis "
                               "COM4 und bleibt außen vor.")
                    .arg(part.trimmed()));
            continue;
        }
        if (!ports.contains(com)) {
            ports.append(com);
        }
    }
    if (ports.isEmpty()) {
        // A port setting the call refuses shows at the first page, as for any call.
        ports.append(settings.Port.value_or(0));
    }
    return ports;
}

int RunGateway(int argc, char** argv, const GatewayOptions& options) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Rufblitz"));
    const std::optional<ListenAddress> listen = ParseListenAddress(options.Listen);
    if (!listen) {
        TellOnConsole(QStringLiteral("\"%1\" ist keine Adresse für --snpp: erwartet wird PORT oder "
                                     "ADRESSE:PORT, zum Beispiel 4444 oder 127.0.0.1:444.")
                          .arg(options.Listen));
        return 2;
    }
    ProgramState state;
    state.Shared.Headless = true;
    state.Paths.ProgramDirectory = ProgramDirectory();
    SingleInstance instance;
    if (!instance.Claim()) {
        TellOnConsole(AlreadyRunning);
        return 2;
    }
    LoadSettings(state.Paths.IniPath(), state.Settings);
    QStringList problems;
    const QList<int> modems = GatewayModems(state.Paths.IniPath(), state.Settings, &problems);
    for (const QString& problem : problems) {
        TellOnConsole(problem);
    }

    PageQueue queue(state.Paths.ProgramDirectory);
    QList<QueuedPage> waiting;
    QStringList damaged;
    if (!queue.Load(&waiting, &damaged)) {
        TellOnConsole(QStringLiteral("Die Warteschlange %1 kann nicht angelegt oder gelesen "
                                     "werden. Das Gateway startet nicht.")
                          .arg(queue.Folder()));
        return 2;
    }
    for (const QString& file : damaged) {
        TellOnConsole(
            QStringLiteral("%1 ist kein Ruf der Warteschlange und bleibt liegen.").arg(file));
    }
    if (!WatchSignals()) {
        TellOnConsole(
            QStringLiteral("Das Gateway kann nicht auf SIGTERM warten und startet nicht."));
        return 2;
    }

    const PageCallerFactory makeCaller = [&state](int com) -> std::unique_ptr<PageCaller> {
        return std::make_unique<SequencePageCaller>(state, com);
    };
    const RedialRule redial{state.Settings.Wahlversuche, state.Settings.Wahlabstand};
    // The call runs on the event loop with a port of its own: every modem may call at once.
    QueueRunner runner(queue, modems, makeCaller, *state.Adapters.Clock, redial, TellOnConsole,
                       options.Verbose, int(modems.size()));
    // From here on a command-line start hands its pages over instead of being refused.
    instance.AcceptHandOvers(
        [&runner](HandOverRequest* request) { TakeHandOver(runner, request); });
    SnppServer server(
        runner,
        [&state](const QString& id, const QString& origin) {
            return LookUpPager(id, state.Paths.BookPath(), state.Paths.IniPath(), origin);
        },
        TellOnConsole);
    QString problem;
    const int inherited = InheritedSocket();
    const bool listening =
        inherited >= 0 ? server.Adopt(inherited, &problem) : server.Listen(*listen, &problem);
    if (!listening) {
        TellOnConsole(
            QStringLiteral("Das SNPP-Gateway kann nicht auf %1 hören: %2")
                .arg(inherited >= 0 ? QStringLiteral("dem Socket von systemd") : listen->Text(),
                     problem));
        return 2;
    }
    QStringList names;
    for (const int com : modems) {
        names << QStringLiteral("COM%1").arg(com);
    }
    TellOnConsole(QStringLiteral("SNPP-Gateway hört auf %1, %2 %3, Programmverzeichnis %4")
                      .arg(server.Where(),
                           names.size() == 1 ? QStringLiteral("Modem") : QStringLiteral("Modems"),
                           names.join(QStringLiteral(", ")), state.Paths.ProgramDirectory));
    if (!waiting.isEmpty()) {
        TellOnConsole(QStringLiteral("%1 aus der Warteschlange des letzten Laufs %2 hinaus.")
                          .arg(Rufe(waiting.size()), waiting.size() == 1
                                                         ? QStringLiteral("geht")
                                                         : QStringLiteral("gehen")));
        runner.Restore(waiting);
    }

    QSocketNotifier signalWatch(signalPipe[0], QSocketNotifier::Read);
    bool stopping = false;
    QObject::connect(&signalWatch, &QSocketNotifier::activated, &app, [&] {
        char number = 0;
        while (::read(signalPipe[0], &number, 1) == 1) {
        }
        if (stopping) {
            return;
        }
        stopping = true;
        TellOnConsole(QStringLiteral("Das Gateway wird beendet."));
        server.Shutdown();
        runner.Stop();
        // The queue is on the disk whatever happens now; a call that does not stop in time is
        // cut off (closing its port hangs the modem up).
        QTimer::singleShot(StopGraceMs, &app, [&runner] {
            TellOnConsole(QStringLiteral("Der laufende Ruf endet nicht rechtzeitig und wird "
                                         "abgebrochen; %1 in der Warteschlange.")
                              .arg(Rufe(runner.Count())));
            std::fflush(nullptr);
            ::_exit(0);
        });
    });
    QObject::connect(&runner, &QueueRunner::Stopped, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    QCoreApplication::exec();
    TellOnConsole(QStringLiteral("Das Gateway ist beendet; %1 in der Warteschlange.")
                      .arg(Rufe(runner.Count())));
    return 0;
}

}  // namespace rufblitz
