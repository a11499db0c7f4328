#include "shell/program.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QPixmapCache>
#include <QTranslator>
#include <QWidget>
#include <csignal>
#include <functional>
#include <memory>

#include "common/console.h"
#include "common/helpcontext.h"
#include "common/messagebox.h"
#include "common/programstate.h"
#include "common/resources.h"
#include "platform/helpviewer.h"
#include "platform/paths.h"
#include "platform/singleinstance.h"
#include "shell/commandline.h"
#include "shell/hauptform.h"
#include "storage/settings.h"
#include "transmission/callsequence.h"
#include "transmission/frmsenden.h"

namespace rufblitz {

namespace {

const QString HelpFileName = QStringLiteral("RUFBLITZ.HLP");

bool DisplayAvailable() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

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

bool InstallGermanTranslations(QTranslator& translator) {
    if (!translator.load(QStringLiteral("qtbase_de"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return false;
    }
    return QCoreApplication::installTranslator(&translator);
}

bool InstallProgramIcon() {
    InitResources();
    const QIcon icon(QStringLiteral(":/rufblitz/rufblitz.svg"));
    QApplication::setWindowIcon(icon);
    return !icon.pixmap(32, 32).isNull();
}

void BringToFront(QWidget* mainWindow) {
    if (mainWindow != nullptr && mainWindow->isVisible()) {
        mainWindow->setWindowState(mainWindow->windowState() & ~Qt::WindowMinimized);
        mainWindow->raise();
        mainWindow->activateWindow();
    }
    // A modal window (the transmission window of a command-line page, a dialog) stays in front.
    if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr) {
        modal->raise();
        modal->activateWindow();
    }
}

int CommandLineExitStatus(const ProgramState& state) {
    if (state.CallsAttempted == 0) {
        return 2;
    }
    return state.LastOutcome == CallOutcome::Accepted ? 0 : 1;
}

namespace {

const QString AlreadyRunning = QStringLiteral("Das Programm ist bereits gestartet");

// The part of the start that every way of running shares. False when another copy runs: it has
// been asked to come to the front, and this one is to end without sending anything.
bool StartUp(ProgramState& state, SingleInstance& instance) {
    state.ProgramDirectory = ProgramDirectory();
    if (!instance.Claim()) {
        return false;
    }
    LoadSettings(state.IniPath(), state.Settings);
    return true;
}

// One page from the command line. With `window` the transmission window shows the call;
// without, nothing but the call itself runs (no widget, no window system).
int SendFromCommandLine(ProgramState& state, const QString& arguments, bool window,
                        const std::function<void(const QString&)>& tell) {
    const CommandLinePage command = PageFromCommandLine(arguments, state.BookPath());
    if (!command.Page) {
        tell(command.Refusal);
        return CommandLineExitStatus(state);
    }
    state.ResponseBuffer.clear();
    if (window) {
        FrmSenden sending(state, *command.Page);
        sending.exec();
    } else {
        const std::unique_ptr<SerialPort> port = state.NewSerialPort();
        CallSequence call(state, *port);
        QObject::connect(&call, &CallSequence::Problem, tell);
        call.Run(*command.Page);
        state.LogNumberAsName = false;
    }
    if (state.CallsAttempted > 0) {
        PrintOutcomeLine(state.OutcomeText());
    }
    return CommandLineExitStatus(state);
}

}  // namespace

int RunProgram(int argc, char** argv) {
    const QString arguments = ArgumentString(argc, argv);
    // A file-size limit must make a write fail (and the program say so), not kill it.
    std::signal(SIGXFSZ, SIG_IGN);
    // The arguments are the program's command line, not options for Qt.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};

    if (!DisplayAvailable() && !arguments.isEmpty()) {
        // Nobody can click: the page runs without any window, and what a message box would say
        // goes to standard error.
        QCoreApplication app(qtArgc, qtArgv);
        QCoreApplication::setApplicationName(QStringLiteral("Rufblitz"));
        ProgramState state;
        SingleInstance instance;
        if (!StartUp(state, instance)) {
            TellOnConsole(AlreadyRunning);
            return 2;
        }
        return SendFromCommandLine(state, arguments, false, TellOnConsole);
    }

    // Without a display and without arguments the main window runs offscreen only when asked
    // for (QT_QPA_PLATFORM=offscreen, as in tests); its message boxes then go to standard error,
    // answered with their default button, so that nothing can hang on a box nobody sees.
    bool headless = false;
    if (!DisplayAvailable()) {
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        if (platform.isEmpty()) {
            TellOnConsole(QStringLiteral(
                "Kein Bildschirm gefunden (weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt). Das "
                "Hauptfenster braucht einen Bildschirm; ohne ihn sendet Rufblitz nur von der "
                "Befehlszeile, zum Beispiel: rufblitz /Meier oder rufblitz /#R:1234567M:112"));
            return 2;
        }
        headless = platform.startsWith("offscreen") || platform.startsWith("minimal");
    }

    QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("Rufblitz"));
    // Every window sets its own palette, and the style keys its cached drawings by palette, so
    // with the cache on, memory would creep up with each call; our windows are small enough to
    // draw afresh.
    QPixmapCache::setCacheLimit(0);
    QGuiApplication::setDesktopFileName(QStringLiteral("rufblitz"));
    QTranslator qtGerman;
    InstallGermanTranslations(qtGerman);
    InstallProgramIcon();

    ProgramState state;
    state.Headless = headless;
    SingleInstance instance;
    if (!StartUp(state, instance)) {
        ShowMessage(state, nullptr, AlreadyRunning, MsgIcon::None);
        return 2;
    }
    const auto tell = [&state](const QString& text) {
        ShowMessage(state, nullptr, text, MsgIcon::Stop);
    };

    if (!arguments.isEmpty()) {
        QObject::connect(&instance, &SingleInstance::ActivationRequested,
                         [] { BringToFront(nullptr); });
        return SendFromCommandLine(state, arguments, true, tell);
    }

    InstallHelpKey(state);
    HelpViewer help;
    state.help = &help;
    int status = 0;
    {
        Hauptform main(state);
        QObject::connect(&instance, &SingleInstance::ActivationRequested, &main,
                         [&main] { BringToFront(&main); });
        main.Load();
        QObject::connect(&main, &Hauptform::Closed, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        status = QApplication::exec();
    }
    state.help = nullptr;
    return status;
}

}  // namespace rufblitz
