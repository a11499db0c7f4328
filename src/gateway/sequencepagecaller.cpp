// SPDX-License-Identifier: GPL-3.0-or-later
#include "gateway/sequencepagecaller.h"

#include "common/programstate.h"
#include "platform/serialport.h"
#include "transmission/callsequence.h"

namespace rufblitz {

namespace {

// The status of the steps before the dial: a call that fails under it failed at the modem.
const QString ResetStatus = QStringLiteral("Modem wird initialisiert");

}  // namespace

SequencePageCaller::SequencePageCaller(ProgramState& state, int comPort, QObject* parent)
    : PageCaller(parent),
      state_(state),
      comPort_(comPort),
      port_(state.Adapters.MakeSerialPort()),
      call_(std::make_unique<CallSequence>(*state.Adapters.Clock, *port_)) {
    connect(call_.get(), &CallSequence::StatusChanged, this, [this](const QString& status) {
        lastStatus_ = status;
        emit StatusChanged(status);
    });
    connect(call_.get(), &CallSequence::Problem, this,
            [this](const QString& message) { problem_ = message; });
    connect(call_.get(), &CallSequence::Finished, this, &SequencePageCaller::Ended);
}

SequencePageCaller::~SequencePageCaller() = default;

void SequencePageCaller::Start(const QueuedPage& page) {
    lastStatus_.clear();
    problem_.clear();
    // This modem's port for this call, the rest of the settings as they are.
    CallSetup setup = CallSetupFor(state_);
    setup.Settings.Port = comPort_;
    call_->Start(PageRequest{page.Number, page.Message, page.NumberAsName, page.RecipientName},
                 setup);
}

void SequencePageCaller::Cancel() {
    call_->Cancel();
}

void SequencePageCaller::Ended(const CallResult& ended) {
    PageCallResult result;
    result.Problem = problem_;
    result.Outcome = ended.Outcome;
    // Refused before the modem dialogue (the port), or no OK to the reset or the setup command.
    result.ModemFailed =
        !ended.Attempted || (lastStatus_ == ResetStatus && ended.Outcome != CallOutcome::Accepted &&
                             ended.Outcome != CallOutcome::Cancelled);
    emit Finished(result);
}

}  // namespace rufblitz

#include "moc_sequencepagecaller.cpp"
