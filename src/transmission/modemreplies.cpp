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

QString OutcomeTextFor(CallOutcome outcome) {
    switch (outcome) {
        case CallOutcome::NoCarrier:
            return QStringLiteral("Konnte keine Verbindung herstellen!");
        case CallOutcome::Error:
            return QStringLiteral("Fehler: Modem berichtete Fehler!");
        case CallOutcome::NoDialtone:
            return QStringLiteral("Modem konnte keinen Wählton erkennen!");
        case CallOutcome::Busy:
            return QStringLiteral("Gegenstelle war besetzt!");
        case CallOutcome::NoAnswer:
            return QStringLiteral("Gegenstelle antwortete nicht!");
        case CallOutcome::Cancelled:
            return QStringLiteral("Ruf wurde abgebrochen!");
        case CallOutcome::NoResponse:
            return QStringLiteral("Modem antwortete nicht!");
        case CallOutcome::Ok:
            break;
    }
    return {};
}

void SetOutcomeText(ProgramState& state, CallOutcome outcome) {
    const QString text = OutcomeTextFor(outcome);
    if (!text.isEmpty()) {
        state.OutcomeText = text;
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
        if ((state.clock->MonotonicMs() - startMs) / 1000 > limitSeconds) {
            return CallOutcome::NoResponse;
        }
        if (state.CancelRequested != 0) {
            port.Close();
            return CallOutcome::Cancelled;
        }
        if (buffer.size() > ResponseBufferLimit) {
            buffer.remove(0, buffer.size() - ResponseBufferLimit);
        }
        searched = buffer.size();
        state.pump->ProcessOnce(WakeIntervalMs);
    }
}

}  // namespace rufblitz
