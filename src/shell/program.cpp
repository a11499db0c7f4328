// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/program.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <cstdio>
#include <memory>
#include <utility>

#include "common/console.h"
#include "common/programstate.h"
#include "platform/datafile.h"
#include "platform/paths.h"
#include "platform/singleinstance.h"
#include "platform/stopsignals.h"
#include "shell/commandline.h"
#include "shell/handoverclient.h"
#include "storage/settings.h"
#include "transmission/callplan.h"

namespace rufblitz {

namespace {

const QString HelpFileName = QStringLiteral("RUFBLITZ.HLP");
const QString WindowModuleName = QStringLiteral("librufblitz-windows.so");
// The window module's entry: int RufblitzRunWindows(int argc, char** argv).
constexpr char WindowEntry[] = "RufblitzRunWindows";
// The gateway's, for --snpp: int RufblitzRunGateway(int argc, char** argv).
const QString GatewayModuleName = QStringLiteral("librufblitz-gateway.so");
constexpr char GatewayEntry[] = "RufblitzRunGateway";

// A page from the command line with nobody to click: the calls themselves and nothing else,
// what a message box would say on standard error; with `verbose` each step as it starts, too.
int SendWithoutWindow(int argc, char** argv, const QString& arguments,
                      const ProgramOptions& options) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Rufblitz"));
    ProgramState state;
    SingleInstance instance;
    if (const QString refusal = StartUp(state, instance, options.WaitSeconds); !refusal.isEmpty()) {
        TellOnConsole(refusal);
        return 2;
    }
    for (const QString& warning : DataFileWarnings(state)) {
        TellOnConsole(warning);
    }
    // From here on a signal to end is a cancel of the call, which then still hangs up, logs
    // and reports; before, it ends the process as it always did, with nothing sent.
    StopSignals stopSignals;
    const std::optional<CommandLineCalls> calls =
        CallsForCommandLine(state, arguments, TellOnConsole);
    if (!calls || stopSignals.Arrived()) {
        return 2;
    }
    const std::unique_ptr<SerialPort> port = state.Adapters.MakeSerialPort();
    CallPlan plan(*state.Adapters.Clock, *port);
    QObject::connect(&stopSignals, &StopSignals::Received, &plan, &CallPlan::Stop);
    QObject::connect(&plan, &CallPlan::Problem, TellOnConsole);
    if (options.Verbose) {
        QObject::connect(&plan, &CallPlan::StatusChanged, TellOnConsole);
    }
    QList<PlannedOutcome> outcomes;
    QObject::connect(&plan, &CallPlan::Finished, &app, [&outcomes](const auto& ended) {
        outcomes = ended;
        QCoreApplication::quit();
    });
    plan.Start(calls->Calls, CallSetupFor(state));
    QCoreApplication::exec();
    return FinishCommandLine(*calls, outcomes);
}

// A module beside the executable (a build tree, a folder of its own), else where an
// installation puts it.
QString ModulePath(const QString& name) {
    const QString dir = ExecutableDirectory();
    QString beside = QDir(dir).filePath(name);
    if (QFileInfo::exists(beside)) {
        return beside;
    }
    return QDir::cleanPath(dir + QStringLiteral("/" RUFBLITZ_WINDOW_MODULE_DIR "/") + name);
}

int RunModule(const QString& name, const char* entryName, const QString& failure, int argc,
              char** argv) {
    const QString path = ModulePath(name);
    void* module = ::dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_LOCAL);
    using Entry = int (*)(int, char**);
    const auto entry =
        module != nullptr ? reinterpret_cast<Entry>(::dlsym(module, entryName)) : nullptr;
    if (entry == nullptr) {
        TellOnConsole(failure.arg(QString::fromLocal8Bit(::dlerror())));
        return 2;
    }
    // Never unloaded: Qt keeps pointers into it until the process ends.
    return entry(argc, argv);
}

int RunWindows(int argc, char** argv) {
    return RunModule(WindowModuleName, WindowEntry,
                     QStringLiteral("Die Fenster von Rufblitz konnten nicht geladen werden: %1"),
                     argc, argv);
}

}  // namespace

bool DisplayAvailable() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

QString HelpFilePath(const QString& programDirectory) {
    QString inProgramDirectory = JoinPath(programDirectory, HelpFileName);
    if (QFileInfo::exists(inProgramDirectory)) {
        return inProgramDirectory;
    }
    QString besideExecutable = JoinPath(ExecutableDirectory(), HelpFileName);
    if (QFileInfo::exists(besideExecutable)) {
        return besideExecutable;
    }
    return QDir::cleanPath(ExecutableDirectory() + QStringLiteral("/../share/rufblitz/") +
                           HelpFileName);
}

QString StartUp(ProgramState& state, SingleInstance& instance, std::optional<int> waitSeconds) {
    state.Paths.ProgramDirectory = ProgramDirectory();
    if (!waitSeconds) {
        if (!instance.Claim()) {
            return AlreadyRunningText;
        }
    } else if (!instance.ClaimAfterWaiting(*waitSeconds * 1000)) {
        const QString waited = *waitSeconds == 1 ? QStringLiteral("einer Sekunde")
                                                 : QStringLiteral("%1 Sekunden").arg(*waitSeconds);
        return QStringLiteral(
                   "Das Programm ist bereits gestartet und nach %1 noch nicht beendet. "
                   "Es wird nichts gesendet.")
            .arg(waited);
    }
    // Defaults in place of settings that are there but unreadable would send with the wrong
    // port and numbers, and a window's save would replace them.
    QString unreadable;
    if (!LoadSettings(state.Paths.IniPath(), state.Settings, &unreadable)) {
        return unreadable + QStringLiteral(
                                " Es wird nichts gesendet; prüfen Sie die Datei und starten Sie "
                                "Rufblitz noch einmal.");
    }
    return QString();
}

QStringList DataFileWarnings(const ProgramState& state) {
    QStringList warnings;
    const std::pair<QString, QString> files[] = {
        {QStringLiteral("Das Empfängerbuch"), state.Paths.BookPath()},
        {QStringLiteral("Die Logdatei"), state.Paths.LogPath()},
    };
    for (const auto& [what, path] : files) {
        if (const QString reason = ForeignLinkReason(path); !reason.isEmpty()) {
            warnings << QStringLiteral("%1 %2 wird weder gelesen noch geschrieben: %3.")
                            .arg(what, path, reason);
        }
    }
    return warnings;
}

std::optional<CommandLineCalls> CallsForCommandLine(
    ProgramState& state, const QString& arguments,
    const std::function<void(const QString&)>& tell) {
    const CommandLinePage command =
        PageFromCommandLine(arguments, state.Paths.BookPath(), state.Paths.IniPath());
    CommandLineCalls calls;
    if (command.Group) {
        calls.Group = true;
        calls.Calls = CallsForGroup(*command.Group, state.Paths.BookPath());
        if (calls.Calls.isEmpty()) {
            tell(EmptyGroupText(command.Group->Name));
            return std::nullopt;
        }
        return calls;
    }
    if (!command.Page) {
        tell(command.Refusal);
        return std::nullopt;
    }
    const QString label =
        command.Page->NumberAsName ? command.Page->Number : command.Page->RecipientName;
    calls.Calls.append({label, CallRequest(*command.Page)});
    return calls;
}

int FinishCommandLine(const CommandLineCalls& calls, const QList<PlannedOutcome>& outcomes) {
    if (calls.Group) {
        // One line a member, so that a script sees who was paged and who was not.
        for (const PlannedOutcome& outcome : outcomes) {
            PrintOutcomeLine(outcome.Line());
        }
    } else if (!outcomes.isEmpty() && outcomes.front().What == PlannedOutcome::Kind::Called) {
        PrintOutcomeLine(outcomes.front().Text());
    }
    return ExitStatusFor(outcomes);
}

ParsedCommandLine ProgramCommandLine(int argc, char** argv) {
    QStringList words;
    for (int i = 1; i < argc; ++i) {
        words << QString::fromLocal8Bit(argv[i]);
    }
    return ParseCommandLine(words);
}

int RunProgram(int argc, char** argv) {
    const ParsedCommandLine command = ProgramCommandLine(argc, argv);
    if (command.Options.Help || command.Options.Version) {
        const QString text = command.Options.Help ? HelpText() : VersionText();
        std::fputs(text.toUtf8().constData(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    if (!command.Options.Problem.isEmpty()) {
        TellOnConsole(command.Options.Problem);
        return 2;
    }
    // The rest is the program's command line as it always was.
    const QString arguments = command.Arguments.join(QLatin1Char(' '));

    // A file-size limit must make a write fail (and the program say so), not kill it.
    std::signal(SIGXFSZ, SIG_IGN);
    if (command.Options.Snpp) {
        return RunModule(GatewayModuleName, GatewayEntry,
                         QStringLiteral("Das Gateway von Rufblitz konnte nicht geladen werden: %1"),
                         argc, argv);
    }
    // While the gateway runs, a page from the command line goes into its queue.
    if (!arguments.isEmpty()) {
        if (const std::optional<int> status =
                PageThroughGateway(arguments, ProgramOptionsFor(command.Options))) {
            return *status;
        }
    }
    // The arguments are the program's command line, not options for Qt.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    if (!DisplayAvailable() && !arguments.isEmpty()) {
        return SendWithoutWindow(qtArgc, qtArgv, arguments, ProgramOptionsFor(command.Options));
    }
    // The window module reads options and command line from the same arguments.
    return RunWindows(argc, argv);
}

ProgramOptions ProgramOptionsFor(ProgramOptions options) {
    // Someone watching at a terminal sees the call's steps without asking for them.
    options.Verbose = options.Verbose || ::isatty(STDERR_FILENO) == 1;
    return options;
}

}  // namespace rufblitz
