// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/serialport.h"

namespace rufblitz::test {

// Hands every operation to a port the test owns, so the test can still look at that port after
// the window that was given this wrapper (and destroyed it) has gone.
class ForwardingPort final : public SerialPort {
  public:
    explicit ForwardingPort(SerialPort& target) : target_(target) {
        connect(&target, &SerialPort::ReadyRead, this, &SerialPort::ReadyRead);
        connect(&target, &SerialPort::Vanished, this, &SerialPort::Vanished);
    }

    void Configure(const PortConfig& config) override { target_.Configure(config); }
    void SetReadAll() override { target_.SetReadAll(); }
    OpenResult Open() override { return target_.Open(); }
    void Close() override { target_.Close(); }
    bool IsOpen() const override { return target_.IsOpen(); }
    void Write(const QString& text) override { target_.Write(text); }
    QString ReadAll() override { return target_.ReadAll(); }
    OpenFailure LastOpenFailure() const override { return target_.LastOpenFailure(); }
    QString LastOpenDetail() const override { return target_.LastOpenDetail(); }

  private:
    SerialPort& target_;
};

}  // namespace rufblitz::test
