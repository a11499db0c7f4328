// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QMenu;
class QMenuBar;

namespace rufblitz {

// What the main window's menu items do; the window carries them out.
enum class MenuCommand {
    Exit,
    Settings,
    RecipientBook,
    Groups,
    PlaceIcon,
    ReRegistration,
    HelpSearch,
    HelpContents,
    About,
};

// Fills the main window's menu bar from the design's tables: "&Ende", `editMenu`, "&Optionen",
// and "&?" in a bar of its own at the right end. Every item has its element name as objectName,
// its caption, shortcut and help topic, and calls `run` with its command.
void BuildMainMenu(QMenuBar* bar, QMenu* editMenu, const std::function<void(MenuCommand)>& run);

}  // namespace rufblitz
