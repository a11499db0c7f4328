#include "common/programstate.h"

#include "platform/paths.h"
#include "storage/log.h"
#include "storage/recipients.h"

namespace rufblitz {

QString ProductAndVersion() {
    return VersionString.section(QLatin1Char('_'), 0, 0);
}

ProgramState::ProgramState() : clock(std::make_unique<SystemClock>()) {
    NewSerialPort = [this]() -> std::unique_ptr<SerialPort> {
        return std::make_unique<QtSerialPort>();
    };
}

ProgramState::~ProgramState() = default;

std::unique_ptr<SerialPort> ProgramState::MakeSerialPort() const {
    std::unique_ptr<SerialPort> port = NewSerialPort ? NewSerialPort() : nullptr;
    return port ? std::move(port) : std::make_unique<QtSerialPort>();
}

QString ProgramState::OutcomeText() const {
    return LastOutcome ? OutcomeTextFor(*LastOutcome) : QString();
}

// A program directory copied from Windows may spell the names in any case; the file found is
// read and rewritten under its own name, and only a new file gets the canonical one.
QString ProgramState::IniPath() const {
    return FindFileIgnoringCase(ProgramDirectory, SettingsFileName);
}
QString ProgramState::BookPath() const {
    return FindFileIgnoringCase(ProgramDirectory, RecipientBookFileName);
}
QString ProgramState::LogPath() const {
    return FindFileIgnoringCase(ProgramDirectory, LogFileName);
}

}  // namespace rufblitz
