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
#include <cstdio>

#include "common/programstate.h"
#include "common/resources.h"
#include "common/windowhelpers.h"
#include "platform/helpviewer.h"
#include "platform/paths.h"
#include "platform/singleinstance.h"
#include "shell/hauptform.h"
#include "storage/settings.h"

namespace rufblitz {

namespace {

const QString HelpFileName = QStringLiteral("RUFBLITZ.HLP");
const QString PageAccepted = QStringLiteral("Funkruf wurde angenommen");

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
    return state.OutcomeText == PageAccepted ? 0 : 1;
}

int RunProgram(int argc, char** argv) {
    const QString arguments = ArgumentString(argc, argv);

    // Without a display nobody can click: a command-line page runs on the offscreen platform
    // and message boxes go to standard error, answered with their default button.
    bool headless = false;
    if (!DisplayAvailable()) {
        if (!arguments.isEmpty()) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            headless = true;
        } else {
            const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
            if (platform.isEmpty()) {
                std::fputs(
                    "Rufblitz: Kein Bildschirm gefunden (weder DISPLAY noch WAYLAND_DISPLAY ist "
                    "gesetzt). Das Hauptfenster braucht einen Bildschirm; ohne ihn sendet "
                    "Rufblitz nur von der Befehlszeile, zum Beispiel: rufblitz /Meier oder "
                    "rufblitz /#R:1234567M:112\n",
                    stderr);
                return 2;
            }
            headless = platform.startsWith("offscreen") || platform.startsWith("minimal");
        }
    }

    // A file-size limit must make a write fail (and the program say so), not kill it.
    std::signal(SIGXFSZ, SIG_IGN);

    // The arguments are the program's command line, not options for Qt.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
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
    state.ProgramDirectory = ProgramDirectory();

    SingleInstance instance;
    if (!instance.Claim()) {
        ShowMessage(state, nullptr, QStringLiteral("Das Programm ist bereits gestartet"),
                    MsgIcon::None);
        return 2;
    }

    LoadSettings(state.IniPath(), state.Settings);
    InstallHelpKey(state);
    HelpViewer help;
    state.help = &help;

    int status = 0;
    {
        Hauptform main(state);
        QObject::connect(&instance, &SingleInstance::ActivationRequested, &main,
                         [&main] { BringToFront(&main); });
        if (main.Load(arguments)) {
            QObject::connect(&main, &Hauptform::Closed, &app, &QCoreApplication::quit,
                             Qt::QueuedConnection);
            status = QApplication::exec();
        } else {
            status = CommandLineExitStatus(state);
            if (state.CallsAttempted > 0) {
                std::fputs(state.OutcomeText.toUtf8().constData(), stdout);
                std::fputc('\n', stdout);
                std::fflush(stdout);
            }
        }
    }
    state.help = nullptr;
    return status;
}

}  // namespace rufblitz
