#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "common/calloutcome.h"
#include "common/helpengine.h"
#include "platform/clock.h"
#include "platform/eventpump.h"
#include "platform/serialport.h"
#include "storage/log.h"
#include "storage/settings.h"

namespace rufblitz {

class MainWindowLink;

inline const QString VersionString = QStringLiteral("Rufblitz 1.20_19.06.1995");
// "Rufblitz 1.20": the part before the first "_", the main window's title.
QString ProductAndVersion();

// Fixed pauses of the call sequences, in seconds. The program always uses these values; tests
// that need hundreds of calls in one run may shorten them.
struct FixedPauses {
    double P1 = 1.0;  // after the modem reset
    double P7 = 7.0;  // after dialling, tone dialling only
    double P2 = 2.0;  // after the touch-tone log-in and after the message
    double P3 = 2.0;  // after the password and after the postal code
};

// The program-wide state: one for the whole run, handed to every window by reference.
struct ProgramState {
    ProgramState();
    ~ProgramState();
    ProgramState(const ProgramState&) = delete;
    ProgramState& operator=(const ProgramState&) = delete;

    rufblitz::Settings Settings;
    // How the last call ended; none before the first one. Its German text is OutcomeText().
    std::optional<CallOutcome> LastOutcome;
    QString OutcomeText() const;
    // The user pressed the transmission window's cancel button; the next reply wait sees it.
    bool CancelRequested = false;
    // What the modem sent during the current reply wait, its echo included.
    QString ResponseBuffer;
    // While the re-registration dialog hands its call to the transmission window.
    bool ReRegistrationMode = false;
    // The log names the running call by its number (CallNumber) instead of a recipient.
    bool LogNumberAsName = false;
    // The pager number of the running call (the user's own one for a re-registration).
    QString CallNumber;
    LogRecord CurrentLogRecord;

    // Where the three data files and the help file lie.
    QString ProgramDirectory;
    QString IniPath() const;
    QString BookPath() const;
    QString LogPath() const;

    // Adapters in use; the defaults are the real ones, tests replace them.
    std::unique_ptr<Clock> clock;
    std::unique_ptr<EventPump> pump;
    std::function<std::unique_ptr<SerialPort>()> NewSerialPort;
    // A port from NewSerialPort, or the real one when a test has taken the factory away.
    std::unique_ptr<SerialPort> MakeSerialPort() const;
    HelpEngine* help = nullptr;
    MainWindowLink* Main = nullptr;

    FixedPauses Pauses;

    // Attempts that reached the modem dialogue in this run (each one is logged); the command line
    // tells "nothing was sent" from "a call failed" by it.
    int CallsAttempted = 0;

    // The transmission window's ring index: it keeps its place from one call to the next.
    int AnimationRing = 0;

    // Set when there is no display to ask: message boxes are written to standard error and
    // answered with their default button.
    bool Headless = false;
};

}  // namespace rufblitz
