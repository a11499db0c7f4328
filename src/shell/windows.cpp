// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/windows.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QPixmapCache>
#include <QTranslator>
#include <QWidget>

#include "common/console.h"
#include "common/elements.h"
#include "common/helpcontext.h"
#include "common/messagebox.h"
#include "common/programicon.h"
#include "common/programstate.h"
#include "dialogs/frmsenden.h"
#include "dialogs/helpviewer.h"
#include "platform/singleinstance.h"
#include "platform/stopsignals.h"
#include "shell/hauptform.h"
#include "shell/program.h"

namespace rufblitz {

bool InstallGermanTranslations(QTranslator& translator) {
    if (!translator.load(QStringLiteral("qtbase_de"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return false;
    }
    return QCoreApplication::installTranslator(&translator);
}

bool InstallProgramIcon() {
    const QIcon icon = ProgramIcon();
    QApplication::setWindowIcon(icon);
    return !icon.pixmap(32, 32).isNull();
}

void ApplyProgramLook() {
    QApplication::setStyle(NewProgramStyle());
    // Every window sets its own palette, and the style keys its cached drawings by palette, so
    // with the cache on, memory would creep up with each call; our windows are small enough to
    // draw afresh.
    QPixmapCache::setCacheLimit(0);
    // Every window of ours uses the program's font; as the application's, it is the only one
    // loaded.
    QApplication::setFont(ProgramFont());
    InstallProgramIcon();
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

void EndForSignal(QWidget& main) {
    for (FrmSenden* sending : main.findChildren<FrmSenden*>()) {
        if (sending->CallsRunning()) {
            QObject::connect(sending, &QDialog::finished, [] { QCoreApplication::exit(1); });
            sending->StopNow();
            return;
        }
    }
    QCoreApplication::exit(0);
}

namespace {

// A message of the start, before the program's event loop runs: the box runs on that loop, which
// ends as the box closes.
void TellAtStart(ProgramState& state, const QString& text, MsgIcon icon) {
    bool closed = false;
    ShowMessage(state, nullptr, text, icon, [&closed] {
        closed = true;
        QCoreApplication::quit();
    });
    if (!closed) {
        QApplication::exec();
    }
}

}  // namespace

int RunWithWindows(int argc, char** argv) {
    const ParsedCommandLine command = ProgramCommandLine(argc, argv);
    const ProgramOptions options = ProgramOptionsFor(command.Options);
    const QString arguments = command.Arguments.join(QLatin1Char(' '));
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

    // The arguments are the program's command line, not options for Qt.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("Rufblitz"));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.rufblitz.rufblitz"));
    ApplyProgramLook();
    QTranslator qtGerman;
    InstallGermanTranslations(qtGerman);

    ProgramState state;
    state.Shared.Headless = headless;
    SingleInstance instance;
    // Only a command line may wait for its turn; the main window is for a user who can retry.
    const std::optional<int> wait = arguments.isEmpty() ? std::nullopt : options.WaitSeconds;
    if (const QString refusal = StartUp(state, instance, wait); !refusal.isEmpty()) {
        TellAtStart(state, refusal, MsgIcon::None);
        return 2;
    }
    for (const QString& warning : DataFileWarnings(state)) {
        TellAtStart(state, warning, MsgIcon::Stop);
    }

    // A signal to end the program cancels the call that runs (see StopSignals).
    StopSignals stopSignals;
    if (!arguments.isEmpty()) {
        QObject::connect(&instance, &SingleInstance::ActivationRequested,
                         [] { BringToFront(nullptr); });
        const auto tell = [&state](const QString& text) {
            TellAtStart(state, text, MsgIcon::Stop);
        };
        const std::optional<CommandLineCalls> calls = CallsForCommandLine(state, arguments, tell);
        if (!calls || stopSignals.Arrived()) {
            return 2;
        }
        QList<PlannedOutcome> outcomes;
        {
            FrmSenden sending(state, calls->Calls);
            QObject::connect(&stopSignals, &StopSignals::Received, &sending, &FrmSenden::StopNow);
            if (options.Verbose) {
                QObject::connect(&sending, &FrmSenden::StatusChanged, TellOnConsole);
            }
            QObject::connect(&sending, &QDialog::finished, &app, &QCoreApplication::quit,
                             Qt::QueuedConnection);
            sending.show();
            QApplication::exec();
            outcomes = sending.Outcomes();
        }
        return FinishCommandLine(*calls, outcomes);
    }

    InstallHelpKey(state);
    HelpViewer help;
    state.Adapters.Help = &help;
    int status = 0;
    {
        Hauptform main(state);
        QObject::connect(&stopSignals, &StopSignals::Received, &main,
                         [&main] { EndForSignal(main); });
        QObject::connect(&instance, &SingleInstance::ActivationRequested, &main,
                         [&main] { BringToFront(&main); });
        main.Load();
        QObject::connect(&main, &Hauptform::Closed, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        // A signal during the start (a message box of it ran the event loop) ends it here.
        if (!stopSignals.Arrived()) {
            status = QApplication::exec();
        }
    }
    state.Adapters.Help = nullptr;
    return status;
}

}  // namespace rufblitz
