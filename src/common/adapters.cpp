// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/adapters.h"

namespace rufblitz {

Adapters::Adapters()
    : Clock(std::make_unique<SystemClock>()), NewSerialPort([]() -> std::unique_ptr<SerialPort> {
          return std::make_unique<QtSerialPort>();
      }) {}

Adapters::~Adapters() = default;

std::unique_ptr<SerialPort> Adapters::MakeSerialPort() const {
    std::unique_ptr<SerialPort> port = NewSerialPort ? NewSerialPort() : nullptr;
    return port ? std::move(port) : std::make_unique<QtSerialPort>();
}

}  // namespace rufblitz
