// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QObject;
class QWidget;

namespace rufblitz {

struct ProgramState;

// The topics of the help file RUFBLITZ.HLP by context number, as elements and menu items name
// them.
enum HelpContextId : int {
    HelpNone = 0,
    HelpOverview = 1,       // "&Ende" and the menus without a topic of their own
    HelpCommandLine = 2,    // the command line
    HelpModemSetup = 3,     // setting up a modem
    HelpBookButtons = 12,   // the buttons of the recipient book
    HelpRecipients = 1000,  // choosing and keeping recipients
    HelpIcon = 1003,        // placing an icon
    HelpAbout = 1004,       // the about box
    HelpInitstring = 1005,  // the dial prefix
    HelpLog = 1007,         // the log
    HelpSettings = 1008,    // the settings
    HelpMessage = 1009,     // the message
    HelpEditMenu = 1010,    // the Edit menu and a sent message
    HelpSend = 1013,        // sending
    HelpReRegistration = 1015,
    // Topics for a modem on Linux and for what the Windows program did not have.
    HelpPorts = 1020,          // choosing the serial port, the dialout group
    HelpModemTest = 1021,      // testing the modem
    HelpStrictModem = 1022,    // a modem that refuses '#' or ';' or needs a setup command
    HelpModemDialogue = 1023,  // reading the last call's modem dialogue
    HelpGroups = 1024,         // groups of recipients
    HelpRedial = 1025,         // redialling a busy line
};

// The help topic of an element or menu item; F1 on the focused element (or its nearest parent
// with a topic) or on a highlighted menu item opens it (see InstallHelpKey).
void SetHelpContext(QObject* element, HelpContextId topic);
HelpContextId HelpContext(const QObject* element);  // HelpNone when none
// Opens help topic `topic` for the main window (for `owner` when there is none); nothing when
// there is no help viewer.
void ShowHelpTopic(ProgramState& state, QWidget* owner, HelpContextId topic);
// Installs the application-wide F1 handler that opens state.Adapters.Help at the topic of the
// focused widget or the highlighted menu action.
void InstallHelpKey(ProgramState& state);

}  // namespace rufblitz
