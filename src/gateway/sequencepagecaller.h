#pragma once

#include "gateway/pagecaller.h"

namespace rufblitz {

struct ProgramState;
class CallSequence;

// A modem of the gateway through the program's call (CallSequence), on COM port `comPort` with
// the rest of the line settings of [Modem]. Each call is logged and leaves its modem dialogue,
// as any call does.
//
// The call today waits for the modem inside the event loop it runs itself (CallSequence::Run
// returns when the call is over), with its data in the one ProgramState: only one such call
// may run in a process at a time, so the gateway calls through one of these modems at a time
// (QueueRunner's maxCalls 1), and the others take over only when one fails.
class SequencePageCaller final : public PageCaller {
    Q_OBJECT
  public:
    SequencePageCaller(ProgramState& state, int comPort, QObject* parent = nullptr);
    ~SequencePageCaller() override;

    void Start(const QueuedPage& page) override;
    void Cancel() override;

  private:
    void Run(const QueuedPage& page);

    ProgramState& state_;
    int comPort_;
    CallSequence* running_ = nullptr;
    bool cancelled_ = false;
};

}  // namespace rufblitz
