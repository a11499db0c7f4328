// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include "gateway/pagecaller.h"

namespace rufblitz {

struct ProgramState;
struct CallResult;
class CallSequence;
class SerialPort;

// A modem of the gateway through the program's call (CallSequence), on COM port `comPort` with
// the rest of the line settings of [Modem]. Each call is logged and leaves its modem dialogue,
// as any call does.
//
// Each has its port and its call object of its own, and the call runs on the event loop: several
// modems can call at once.
class SequencePageCaller final : public PageCaller {
    Q_OBJECT
  public:
    SequencePageCaller(ProgramState& state, int comPort, QObject* parent = nullptr);
    ~SequencePageCaller() override;

    void Start(const QueuedPage& page) override;
    void Cancel() override;

  private:
    void Ended(const CallResult& ended);

    ProgramState& state_;
    int comPort_;
    std::unique_ptr<SerialPort> port_;
    std::unique_ptr<CallSequence> call_;
    QString lastStatus_;
    QString problem_;
};

}  // namespace rufblitz
