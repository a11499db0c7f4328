// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

#include "common/adapters.h"
#include "common/calloutcome.h"
#include "storage/programpaths.h"
#include "storage/settings.h"

namespace rufblitz {

class MainWindowLink;

inline const QString VersionString = QStringLiteral("Rufblitz 1.20_19.06.1995");
// "Rufblitz 1.20": the part before the first "_", the main window's title.
QString ProductAndVersion();

// The few things the windows share.
struct SharedState {
    // How the last call that reached the modem ended; none before the first one. Its German
    // text is OutcomeText().
    std::optional<CallOutcome> LastOutcome;
    QString OutcomeText() const;
    MainWindowLink* Main = nullptr;
    // Set when there is no display to ask: message boxes are written to standard error and
    // answered with their default button.
    bool Headless = false;
};

// What the program runs with, one for the whole run, handed to every window by reference: the
// settings, where its files lie, how it reaches outside, and what the windows share. A call
// takes only its part of it (CallSetupFor).
struct ProgramState {
    rufblitz::Settings Settings;
    ProgramPaths Paths;
    rufblitz::Adapters Adapters;
    SharedState Shared;
};

}  // namespace rufblitz
