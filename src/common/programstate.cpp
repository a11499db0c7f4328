#include "common/programstate.h"

#include "platform/paths.h"
#include "storage/recipients.h"

namespace rufblitz {

QString ProductAndVersion() {
    return VersionString.section(QLatin1Char('_'), 0, 0);
}

ProgramState::ProgramState()
    : clock(std::make_unique<SystemClock>()), pump(std::make_unique<QtEventPump>()) {
    NewSerialPort = [this]() -> std::unique_ptr<SerialPort> {
        return std::make_unique<QtSerialPort>(IniPath());
    };
}

ProgramState::~ProgramState() = default;

QString ProgramState::IniPath() const {
    return JoinPath(ProgramDirectory, SettingsFileName);
}
QString ProgramState::BookPath() const {
    return JoinPath(ProgramDirectory, RecipientBookFileName);
}
QString ProgramState::LogPath() const {
    return JoinPath(ProgramDirectory, LogFileName);
}

}  // namespace rufblitz
