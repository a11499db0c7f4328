#include "shell/program.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

#include "common/console.h"
#include "common/programstate.h"
#include "platform/paths.h"
#include "platform/singleinstance.h"
#include "shell/commandline.h"
#include "storage/settings.h"
#include "transmission/callsequence.h"

namespace rufblitz {

namespace {

const QString HelpFileName = QStringLiteral("RUFBLITZ.HLP");
const QString WindowModuleName = QStringLiteral("librufblitz-windows.so");
// The window module's entry: int RufblitzRunWindows(int argc, char** argv).
constexpr char WindowEntry[] = "RufblitzRunWindows";

// With a display the transmission window runs the call and keeps it to itself, so for
// --verbose its status line is followed instead: found by its element name when the window
// shows it, and heard through Qt's object model alone, so that the program itself still needs
// no widget library.
class TransmissionStatusFollower final : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("txtStatus") &&
            watched->inherits("QLineEdit") && InTransmissionWindow(watched)) {
            connect(watched, SIGNAL(textChanged(QString)), this, SLOT(Tell(QString)),
                    Qt::UniqueConnection);
        }
        return false;
    }

  private slots:
    void Tell(const QString& status) {
        if (!status.isEmpty()) {
            TellOnConsole(status);
        }
    }

  private:
    static bool InTransmissionWindow(const QObject* object) {
        while (object->parent() != nullptr) {
            object = object->parent();
        }
        return object->objectName() == QLatin1String("frmSenden");
    }
};

// Called as the window module's application is made.
void FollowTransmissionStatus() {
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new TransmissionStatusFollower(app));
}

// A page from the command line with nobody to click: the call itself and nothing else, what a
// message box would say on standard error; with `verbose` each step as it starts, too.
int SendWithoutWindow(int argc, char** argv, const QString& arguments, bool verbose) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Rufblitz"));
    ProgramState state;
    SingleInstance instance;
    if (!StartUp(state, instance)) {
        TellOnConsole(AlreadyRunningText);
        return 2;
    }
    PageRequest page;
    if (PageForCommandLine(state, arguments, TellOnConsole, &page)) {
        const std::unique_ptr<SerialPort> port = state.NewSerialPort();
        CallSequence call(state, *port);
        QObject::connect(&call, &CallSequence::Problem, TellOnConsole);
        if (verbose) {
            QObject::connect(&call, &CallSequence::StatusChanged, TellOnConsole);
        }
        call.Run(page);
        state.LogNumberAsName = false;
    }
    return FinishCommandLine(state);
}

// The window module beside the executable (a build tree, a folder of its own), else where an
// installation puts it.
QString WindowModulePath() {
    const QString dir = ExecutableDirectory();
    const QString beside = QDir(dir).filePath(WindowModuleName);
    if (QFileInfo::exists(beside)) {
        return beside;
    }
    return QDir::cleanPath(dir + QStringLiteral("/" RUFBLITZ_WINDOW_MODULE_DIR "/") +
                           WindowModuleName);
}

int RunWindows(int argc, char** argv) {
    const QString path = WindowModulePath();
    void* module = ::dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_LOCAL);
    using Entry = int (*)(int, char**);
    const auto entry =
        module != nullptr ? reinterpret_cast<Entry>(::dlsym(module, WindowEntry)) : nullptr;
    if (entry == nullptr) {
        TellOnConsole(QStringLiteral("Die Fenster von Rufblitz konnten nicht geladen werden: %1")
                          .arg(QString::fromLocal8Bit(::dlerror())));
        return 2;
    }
    // Never unloaded: Qt keeps pointers into it until the process ends.
    return entry(argc, argv);
}

}  // namespace

bool DisplayAvailable() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

QString ArgumentString(int argc, char** argv) {
    QStringList words;
    for (int i = 1; i < argc; ++i) {
        words << QString::fromLocal8Bit(argv[i]);
    }
    return words.join(QLatin1Char(' '));
}

QString HelpFilePath(const QString& programDirectory) {
    const QString inProgramDirectory = JoinPath(programDirectory, HelpFileName);
    if (QFileInfo::exists(inProgramDirectory)) {
        return inProgramDirectory;
    }
    const QString besideExecutable = JoinPath(ExecutableDirectory(), HelpFileName);
    if (QFileInfo::exists(besideExecutable)) {
        return besideExecutable;
    }
    return QDir::cleanPath(ExecutableDirectory() + QStringLiteral("/../share/rufblitz/") +
                           HelpFileName);
}

bool StartUp(ProgramState& state, SingleInstance& instance) {
    state.ProgramDirectory = ProgramDirectory();
    if (!instance.Claim()) {
        return false;
    }
    LoadSettings(state.IniPath(), state.Settings);
    return true;
}

bool PageForCommandLine(ProgramState& state, const QString& arguments,
                        const std::function<void(const QString&)>& tell, PageRequest* page) {
    const CommandLinePage command = PageFromCommandLine(arguments, state.BookPath());
    if (!command.Page) {
        tell(command.Refusal);
        return false;
    }
    state.ResponseBuffer.clear();
    *page = *command.Page;
    return true;
}

int CommandLineExitStatus(const ProgramState& state) {
    if (state.CallsAttempted == 0) {
        return 2;
    }
    return state.LastOutcome == CallOutcome::Accepted ? 0 : 1;
}

int FinishCommandLine(const ProgramState& state) {
    if (state.CallsAttempted > 0) {
        PrintOutcomeLine(state.OutcomeText());
    }
    return CommandLineExitStatus(state);
}

int RunProgram(int argc, char** argv) {
    QStringList words;
    for (int i = 1; i < argc; ++i) {
        words << QString::fromLocal8Bit(argv[i]);
    }
    const ParsedCommandLine command = ParseCommandLine(words);
    if (command.Options.Help || command.Options.Version) {
        const QString text = command.Options.Help ? HelpText() : VersionText();
        std::fputs(text.toUtf8().constData(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    // The rest is the program's command line as it always was; the window module reads it
    // from its own argv.
    std::vector<char*> rest{argv[0]};
    rest.insert(rest.end(), argv + (argc - command.Arguments.size()), argv + argc);
    const int restArgc = int(rest.size());
    rest.push_back(nullptr);
    const QString arguments = ArgumentString(restArgc, rest.data());
    // Someone watching at a terminal sees the call's steps without asking for them.
    const bool verbose = command.Options.Verbose || ::isatty(STDERR_FILENO) == 1;

    // A file-size limit must make a write fail (and the program say so), not kill it.
    std::signal(SIGXFSZ, SIG_IGN);
    // The arguments are the program's command line, not options for Qt.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    if (!DisplayAvailable() && !arguments.isEmpty()) {
        return SendWithoutWindow(qtArgc, qtArgv, arguments, verbose);
    }
    if (verbose && !arguments.isEmpty()) {
        qAddPreRoutine(FollowTransmissionStatus);
    }
    return RunWindows(restArgc, rest.data());
}

}  // namespace rufblitz

#include "program.moc"
