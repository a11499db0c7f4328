// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "storage/groups.h"
#include "transmission/callsequence.h"

namespace rufblitz {

// Said when a page has no number to dial, from the command line or the main window.
inline const QString NoRecipientChosenText =
    QStringLiteral("Wählen Sie vorher einen gespeicherten Empfänger aus!");

// What a command line asks for: the page to send, a group to page, or why nothing is sent (a
// German message the user is told, with the stop icon).
struct CommandLinePage {
    std::optional<PageRequest> Page;
    std::optional<RecipientGroup> Group;
    QString Refusal;
};

// The page the argument string names.
// - Direct form, the second character "#": the number is the 7 digits after the first "R:"
//   (anything else there, or an 8th digit, is refused), the message up to 15 characters after
//   the first "M:" (only message characters); the log names the call by its number.
// - Name form, anything else: the first character is dropped and the rest names a recipient of
//   the book at `bookPath`: the first whole name that equals it without regard to case, else a
//   group of the settings file `iniPath` of that whole name, else the first recipient whose name
//   contains it, in the order the lists show; its stored number and message.
CommandLinePage PageFromCommandLine(const QString& arguments, const QString& bookPath,
                                    const QString& iniPath = QString());

// The options a command line may begin with.
struct ProgramOptions {
    bool Help = false;     // --help
    bool Version = false;  // --version
    bool Verbose = false;  // --verbose: each step of the call on standard error
    // --warten[=SEKUNDEN]: while another copy runs, wait up to this long for it to end.
    std::optional<int> WaitSeconds;
    // --snpp[=[ADDRESS:]PORT]: run the paging gateway; the value as given (empty: the default).
    std::optional<QString> Snpp;
    // An option given with a value it cannot take; the program says so and sends nothing.
    QString Problem;
};
inline constexpr int DefaultWaitSeconds = 300;
inline constexpr int MaxWaitSeconds = 24 * 60 * 60;

struct ParsedCommandLine {
    ProgramOptions Options;
    // What follows the options; joined by single blanks, it is the argument string.
    QStringList Arguments;
};

// Splits the program's arguments (without its name) into the leading options and the rest.
// Only a leading argument that is exactly a known option is one, and "--" ends them: anything
// else, "-Meier" or "--Meier" too, starts the argument string, so that every command line that
// named a recipient before still names it.
ParsedCommandLine ParseCommandLine(const QStringList& arguments);

// What --help and --version print.
QString HelpText();
QString VersionText();

}  // namespace rufblitz
