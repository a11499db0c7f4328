#include "gateway/sequencepagecaller.h"

#include <QTimer>

#include "common/programstate.h"
#include "transmission/callsequence.h"

namespace rufblitz {

namespace {

// The status of the steps before the dial: a call that fails under it failed at the modem.
const QString ResetStatus = QStringLiteral("Modem wird initialisiert");

}  // namespace

SequencePageCaller::SequencePageCaller(ProgramState& state, int comPort, QObject* parent)
    : PageCaller(parent), state_(state), comPort_(comPort) {}

SequencePageCaller::~SequencePageCaller() = default;

void SequencePageCaller::Start(const QueuedPage& page) {
    cancelled_ = false;
    // Run returns only when the call is over: it starts from the event loop, not from here.
    QTimer::singleShot(0, this, [this, page] { Run(page); });
}

void SequencePageCaller::Cancel() {
    cancelled_ = true;
    if (running_ != nullptr) {
        running_->Cancel();
    }
}

void SequencePageCaller::Run(const QueuedPage& page) {
    PageCallResult result;
    if (cancelled_) {
        result.Outcome = CallOutcome::Cancelled;
        emit Finished(result);
        return;
    }
    // This modem's port for this call, the rest of the settings as they are.
    const QString configuredPort = state_.Settings.Port;
    state_.Settings.Port = QString::number(comPort_);
    const std::unique_ptr<SerialPort> port = state_.MakeSerialPort();
    CallSequence call(state_, *port);
    QString lastStatus;
    connect(&call, &CallSequence::StatusChanged, this, [this, &lastStatus](const QString& status) {
        lastStatus = status;
        emit StatusChanged(status);
    });
    connect(&call, &CallSequence::Problem, this,
            [&result](const QString& message) { result.Problem = message; });
    running_ = &call;
    const CallResult ended =
        call.Run(PageRequest{page.Number, page.Message, page.NumberAsName, page.RecipientName});
    running_ = nullptr;
    state_.Settings.Port = configuredPort;

    result.Outcome = ended.Outcome;
    // Refused before the modem dialogue (the port), or no OK to the reset or the setup command.
    result.ModemFailed =
        !ended.Attempted || (lastStatus == ResetStatus && ended.Outcome != CallOutcome::Accepted &&
                             ended.Outcome != CallOutcome::Cancelled);
    emit Finished(result);
}

}  // namespace rufblitz

#include "moc_sequencepagecaller.cpp"
