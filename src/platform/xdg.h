// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace rufblitz {

// The user's base directories: the variable when it holds an absolute path, as it is; when it is
// unset, empty or relative (which counts as not set), the default below the home directory.
// Empty when no home directory is known. Read at each call.
QString XdgDataHome();    // $XDG_DATA_HOME, else ~/.local/share
QString XdgConfigHome();  // $XDG_CONFIG_HOME, else ~/.config
QString XdgCacheHome();   // $XDG_CACHE_HOME, else ~/.cache

// $HOME, or the account's home directory when HOME is unset or empty; empty when that is no
// absolute path (a relative one would move with the working directory).
QString HomeDirectory();

}  // namespace rufblitz
