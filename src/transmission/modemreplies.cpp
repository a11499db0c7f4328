#include "transmission/modemreplies.h"

#include <algorithm>
#include <array>

#include "common/programstate.h"
#include "platform/serialport.h"

namespace rufblitz {

namespace {

struct FailureReply {
    QStringView text;
    CallOutcome outcome;
};
// Tested in this order after the expected reply.
constexpr std::array<FailureReply, 5> kFailures = {{
    {u"NO CARRIER", CallOutcome::NoCarrier},
    {u"ERROR", CallOutcome::Error},
    {u"NO DIALTONE", CallOutcome::NoDialtone},
    {u"BUSY", CallOutcome::Busy},
    {u"NO ANSWER", CallOutcome::NoAnswer},
}};

}  // namespace

void SetOutcomeText(ProgramState& state, CallOutcome outcome) {
    if (!OutcomeTextFor(outcome).isEmpty()) {
        state.LastOutcome = outcome;
    }
}

CallOutcome WaitForResponse(ProgramState& state, SerialPort& port, const QString& command,
                            const QString& expected, int limitSeconds) {
    // Port operations report nothing: a dead port simply never answers.
    port.SetReadAll();
    // The limit counts whole seconds as the wall clock shows them, so a wait that finds nothing
    // ends within a second after its limit; the time that passes is read on the monotonic clock,
    // so a daylight-saving change or a clock step neither cuts a wait short nor stretches it.
    const qint64 startMs = state.clock->MonotonicMs() - state.clock->LocalTime().time().msec();
    QString& buffer = state.ResponseBuffer;
    buffer.clear();
    port.Write(command);

    // Text searched before this pass found nothing, so only the new part and the few characters
    // before it can complete a reply; that keeps a long or flooding reply cheap.
    qsizetype searched = 0;
    qsizetype longest = expected.size();
    for (const FailureReply& f : kFailures) {
        longest = std::max<qsizetype>(longest, f.text.size());
    }
    for (;;) {
        buffer += port.ReadAll();
        const qsizetype from = std::max<qsizetype>(0, searched - (longest - 1));
        const QStringView fresh = QStringView(buffer).mid(from);
        if (fresh.contains(expected, Qt::CaseInsensitive)) {
            return CallOutcome::Ok;
        }
        for (const FailureReply& f : kFailures) {
            if (fresh.contains(f.text, Qt::CaseInsensitive)) {
                return f.outcome;
            }
        }
        const qint64 nowMs = state.clock->MonotonicMs();
        if ((nowMs - startMs) / 1000 > limitSeconds) {
            return CallOutcome::NoResponse;
        }
        if (state.CancelRequested) {
            port.Close();
            return CallOutcome::Cancelled;
        }
        if (buffer.size() > ResponseBufferLimit) {
            buffer.remove(0, buffer.size() - ResponseBufferLimit);
        }
        searched = buffer.size();
        // Sleeps until the modem sends, the user acts or the limit is reached.
        const qint64 untilLimit = startMs + qint64(limitSeconds + 1) * 1000 - nowMs;
        state.pump->ProcessOnce(int(std::clamp<qint64>(untilLimit, 1, MaxSleepMs)));
    }
}

}  // namespace rufblitz
