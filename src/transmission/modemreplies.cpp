// SPDX-License-Identifier: GPL-3.0-or-later
#include "transmission/modemreplies.h"

#include <algorithm>
#include <array>

#include "platform/clock.h"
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

void SetOutcomeText(std::optional<CallOutcome>& last, CallOutcome outcome) {
    if (!OutcomeTextFor(outcome).isEmpty()) {
        last = outcome;
    }
}

ReplyWait::ReplyWait(Clock& clock, QObject* parent)
    : QObject(parent), clock_(clock), wakeUp_(clock.NewWakeUp([this] { Look(); })) {}

ReplyWait::~ReplyWait() = default;

void ReplyWait::Start(SerialPort& port, const QString& command, const QString& expected,
                      int limitSeconds) {
    // The limit counts whole seconds of the wall clock: from the start of the second the wait
    // began in.
    const qint64 secondStartMs = clock_.MonotonicMs() - clock_.LocalTime().time().msec();
    Begin(port, command, expected, secondStartMs + qint64(limitSeconds + 1) * 1000, true);
}

void ReplyWait::StartForMs(SerialPort& port, const QString& command, const QString& expected,
                           qint64 limitMs) {
    Begin(port, command, expected, clock_.MonotonicMs() + limitMs, false);
}

void ReplyWait::Begin(SerialPort& port, const QString& command, const QString& expected,
                      qint64 deadlineMs, bool cancellable) {
    QObject::disconnect(readyRead_);
    port_ = &port;
    expected_ = expected;
    deadlineMs_ = deadlineMs;
    cancellable_ = cancellable;
    running_ = true;
    buffer_.clear();
    searched_ = 0;
    port.SetReadAll();
    port.Write(command);
    readyRead_ = connect(&port, &SerialPort::ReadyRead, this, &ReplyWait::Look);
    // The first look at once, from the event loop: what was there before the command counts.
    wakeUp_->Start(0);
}

void ReplyWait::Cancel() {
    cancelRequested_ = true;
    if (running_ && cancellable_) {
        wakeUp_->Start(0);
    }
}

void ReplyWait::ClearResponseBuffer() {
    buffer_.clear();
    searched_ = 0;
}

void ReplyWait::Look() {
    if (!running_) {
        return;
    }
    if (port_ != nullptr) {
        buffer_ += port_->ReadAll();
    }
    // Text looked through before found nothing, so only the new part and the few characters
    // before it can complete a reply; that keeps a long or flooding reply cheap.
    qsizetype longest = expected_.size();
    for (const FailureReply& f : kFailures) {
        longest = std::max<qsizetype>(longest, f.text.size());
    }
    const qsizetype from = std::max<qsizetype>(0, searched_ - (longest - 1));
    const QStringView fresh = QStringView(buffer_).mid(from);
    if (fresh.contains(expected_, Qt::CaseInsensitive)) {
        End(CallOutcome::Ok);
        return;
    }
    for (const FailureReply& f : kFailures) {
        if (fresh.contains(f.text, Qt::CaseInsensitive)) {
            End(f.outcome);
            return;
        }
    }
    const qint64 nowMs = clock_.MonotonicMs();
    if (nowMs >= deadlineMs_) {
        End(CallOutcome::NoResponse);
        return;
    }
    if (cancelRequested_ && cancellable_) {
        if (port_ != nullptr) {
            port_->Close();
        }
        End(CallOutcome::Cancelled);
        return;
    }
    if (buffer_.size() > ResponseBufferLimit) {
        buffer_.remove(0, buffer_.size() - ResponseBufferLimit);
    }
    searched_ = buffer_.size();
    // Sleeps until the modem sends, a cancel comes or the limit is reached.
    wakeUp_->Start(deadlineMs_ - nowMs);
}

void ReplyWait::End(CallOutcome outcome) {
    running_ = false;
    wakeUp_->Stop();
    QObject::disconnect(readyRead_);
    emit Ended(outcome);
}

}  // namespace rufblitz

#include "moc_modemreplies.cpp"
