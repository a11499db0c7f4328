// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "storage/pagequeue.h"
#include "transmission/callplan.h"

namespace rufblitz {

// Bounds on what one client may ask for.
inline constexpr int SnppMaxLineLength = 512;  // characters of a command line, without CR LF
inline constexpr int SnppMaxPagesPerSend = 64;

// One recipient of a transaction, as PAGEr named it.
struct SnppTarget {
    QString Label;
    // Nothing for a group member the book no longer has: reported, not called.
    std::optional<QueuedPage> Page;
    // A bare number has no stored message: the transaction needs MESSage.
    bool NeedsMessage = false;
};

// What PAGEr's id names: the targets, or why none (a German reason, answered with 550).
struct SnppLookup {
    QList<SnppTarget> Targets;
    QString Refusal;
};

// What the session does after some input: the reply bytes to write, and perhaps an action.
struct SnppStep {
    QByteArray Reply;
    // SEND: queue these targets' pages and hand their outcomes to Finish(), in this order.
    std::optional<QList<SnppTarget>> Send;
    // The session is over (QUIT, idle): close once the reply is written.
    bool Close = false;
};

// One SNPP session (RFC 1861, levels 1 and 2) as the gateway speaks it, without a socket: bytes
// in, replies and actions out. Commands are case-insensitive and known by their first four
// letters; lines end with LF (a CR before it is dropped). One MESSage serves every PAGEr of its
// transaction and replaces the recipients' stored messages. SEND hands the transaction out and
// answers only when Finish() brings the outcomes; input that arrives meanwhile waits.
class SnppSession {
  public:
    using Lookup = std::function<SnppLookup(const QString& id)>;
    explicit SnppSession(Lookup lookup);

    static QByteArray Greeting();
    // Said to a client beyond the gateway's number of sessions, which is then closed.
    static QByteArray TooManySessions();

    // Bytes from the client, in any pieces. Handles every whole line until a SEND waits for its
    // outcome or the session is over; the rest is kept for later.
    SnppStep Feed(const QByteArray& bytes);
    // A SEND is waiting for Finish().
    bool Waiting() const { return waiting_; }
    // The outcomes of the pages the SEND handed out, one per target in its order; then the input
    // that waited meanwhile.
    SnppStep Finish(const QList<PlannedOutcome>& outcomes);
    // The SEND's pages could not be queued (`reason`): nothing was sent.
    SnppStep FinishRefused(const QString& reason);
    // The client has said nothing for the idle limit.
    SnppStep IdleTimeout();

    // Input held back, at most a line and a few bytes unless a SEND waits.
    qsizetype Buffered() const { return buffer_.size(); }

  private:
    SnppStep HandleLine(const QByteArray& line);
    SnppStep Pager(const QString& argument);
    SnppStep Message(const QString& argument);
    SnppStep Send();
    SnppStep Proceed(SnppStep step);
    void Reset();

    Lookup lookup_;
    QByteArray buffer_;
    bool discarding_ = false;  // inside a line that was too long, until its end
    bool waiting_ = false;
    bool closed_ = false;
    QList<SnppTarget> targets_;
    std::optional<QString> message_;
};

}  // namespace rufblitz
