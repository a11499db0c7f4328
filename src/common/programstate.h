#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "common/calloutcome.h"
#include "common/fixedpauses.h"
#include "common/helpengine.h"
#include "platform/clock.h"
#include "platform/serialport.h"
#include "storage/settings.h"

namespace rufblitz {

class MainWindowLink;

inline const QString VersionString = QStringLiteral("Rufblitz 1.20_19.06.1995");
// "Rufblitz 1.20": the part before the first "_", the main window's title.
QString ProductAndVersion();

// The program-wide state: one for the whole run, handed to every window by reference.
struct ProgramState {
    ProgramState();
    ~ProgramState();
    ProgramState(const ProgramState&) = delete;
    ProgramState& operator=(const ProgramState&) = delete;

    rufblitz::Settings Settings;
    // How the last call that reached the modem ended; none before the first one. Its German
    // text is OutcomeText().
    std::optional<CallOutcome> LastOutcome;
    QString OutcomeText() const;

    // Where the three data files and the help file lie.
    QString ProgramDirectory;
    QString IniPath() const;
    QString BookPath() const;
    QString LogPath() const;

    // Adapters in use; the defaults are the real ones, tests replace them.
    std::unique_ptr<Clock> clock;
    std::function<std::unique_ptr<SerialPort>()> NewSerialPort;
    // A port from NewSerialPort, or the real one when a test has taken the factory away.
    std::unique_ptr<SerialPort> MakeSerialPort() const;
    HelpEngine* help = nullptr;
    MainWindowLink* Main = nullptr;

    FixedPauses Pauses;

    // Set when there is no display to ask: message boxes are written to standard error and
    // answered with their default button.
    bool Headless = false;
};

}  // namespace rufblitz
