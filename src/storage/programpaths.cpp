// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/programpaths.h"

#include "platform/paths.h"
#include "storage/log.h"
#include "storage/recipients.h"
#include "storage/settings.h"

namespace rufblitz {

QString ProgramPaths::IniPath() const {
    return FindFileIgnoringCase(ProgramDirectory, SettingsFileName);
}

QString ProgramPaths::BookPath() const {
    return FindFileIgnoringCase(ProgramDirectory, RecipientBookFileName);
}

QString ProgramPaths::LogPath() const {
    return LogFilePath(ProgramDirectory);
}

}  // namespace rufblitz
