// SPDX-License-Identifier: GPL-3.0-or-later
// The modem's answer from the input, delivered in pieces by the scripted port in simulated time,
// classified by WaitForResponse. A reference classifier searches the whole text received so far
// at each piece boundary, in the order of precedence (expected reply, NO CARRIER, ERROR,
// NO DIALTONE, BUSY, NO ANSWER, without case); the first boundary at which any reply is complete
// decides. The time limit and a cancel request compete with it by their time windows.
//
// Input: [flags][pieces][limit][start][cancel at][trickle][pieces x (delay, size LE16, repeat)]
// [text]
// flags: bit 0 no echo, bits 1-2 expected reply, bits 3-4 command, bit 5 cancel, bit 6 start a
// second before the new year, bit 7 the long limit of a dial (90 s) instead of 0-3 s.
// A piece takes `size` bytes of the text, repeated `repeat` + 1 times (so that a short input can
// flood the buffer); what is left of the text follows at the end, in one piece or, when
// `trickle` is not 0, its first 4096 characters in pieces of `trickle` characters a millisecond
// apart, so that every reply in it is split at every place.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

#include "fuzzsupport.h"
#include "platform/cp1252.h"
#include "support/scriptedport.h"
#include "support/simulatedtime.h"
#include "transmission/modemreplies.h"

using namespace rufblitz;
using namespace rufblitz::fuzz;
using rufblitz::test::ScriptedPort;

namespace {

constexpr qsizetype MaxText = 256 * 1024;  // four times the buffer bound
constexpr qint64 Never = std::numeric_limits<qint64>::max() / 4;

const char* const kExpected[] = {"OK", "OK", "CONNECT", "CONNECT 9600/ARQ"};
const char* const kCommands[] = {"ATZ\r", "ATE1V1Q0\r", "ATDT016811234567;\r", "ATH0\r"};

struct Reply {
    const char* text;
    CallOutcome outcome;
};

// What the text seen so far must be, with time: `at` is when it was complete.
struct Arrival {
    qint64 at;
    qsizetype length;  // of the whole text up to and including this arrival
};

// Upper-case ASCII letters lowered, nothing else: the modem's replies are ASCII.
QString Folded(QStringView text) {
    QString out = text.toString();
    for (QChar& c : out) {
        if (c >= u'A' && c <= u'Z') {
            c = QChar(c.unicode() + (u'a' - u'A'));
        }
    }
    return out;
}

// Where the first occurrence of `what` ends in `text` (already folded), or Never. A plain
// search of the folded text, on purpose not the case-blind one of the code under test.
qsizetype FirstEnd(const QString& text, const char* what) {
    const QString pattern = Folded(QString::fromLatin1(what));
    const qsizetype at = text.indexOf(pattern, 0, Qt::CaseSensitive);
    return at < 0 ? Never : at + pattern.size();
}

const char* OutcomeName(CallOutcome o) {
    switch (o) {
        case CallOutcome::Ok:
            return "Ok";
        case CallOutcome::NoCarrier:
            return "NoCarrier";
        case CallOutcome::Error:
            return "Error";
        case CallOutcome::NoDialtone:
            return "NoDialtone";
        case CallOutcome::Busy:
            return "Busy";
        case CallOutcome::NoAnswer:
            return "NoAnswer";
        case CallOutcome::Cancelled:
            return "Cancelled";
        case CallOutcome::NoResponse:
            return "NoResponse";
        case CallOutcome::Accepted:
            return "Accepted";
    }
    return "?";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    UseFixedTimeZone();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in(data, size);
    const uint8_t flags = in.Byte();
    const int pieceCount = in.Byte();
    const uint8_t limitByte = in.Byte();
    const int startOffsetMs = std::min(in.Byte() * 4, 999);
    const qint64 cancelAt = qint64(in.Byte()) * 40;
    const int trickle = in.Byte();

    const bool echo = !(flags & 1);
    const QString expected = QString::fromLatin1(kExpected[(flags >> 1) & 3]);
    const QString command = QString::fromLatin1(kCommands[(flags >> 3) & 3]);
    const bool cancel = flags & 32;
    const QDateTime start = (flags & 64) ? QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))
                                         : QDateTime(QDate(2026, 12, 22), QTime(10, 0));
    const int limit = (flags & 128) ? 90 : limitByte % 4;

    struct Layout {
        qint64 delay;
        qsizetype size;
        int repeat;
    };
    QList<Layout> layout;
    for (int i = 0; i < pieceCount; ++i) {
        const uint8_t d = in.Byte();
        const qsizetype s = in.Word();
        const int r = 1 + in.Byte();
        layout.append({d < 128 ? qint64(d) : qint64(d - 128) * 50, s, r});
    }
    QList<ScriptedPort::Piece> pieces;
    qsizetype total = 0;
    for (const Layout& l : layout) {
        const QString chunk = DecodeCp1252(in.Bytes(size_t(l.size)));
        QString text = chunk.repeated(l.repeat);
        text.truncate(std::max<qsizetype>(0, MaxText - total));
        total += text.size();
        pieces.append({l.delay, text});
    }
    if (in.Left() > 0 || pieces.isEmpty()) {
        QString rest = DecodeCp1252(in.Rest());
        rest.truncate(std::max<qsizetype>(0, MaxText - total));
        qint64 delay = pieces.isEmpty() ? 10 : 0;
        if (trickle > 0) {
            for (int n = 0; n < 4096 / trickle && rest.size() > trickle; ++n) {
                pieces.append({delay, rest.left(trickle)});
                rest.remove(0, trickle);
                delay = 1;
            }
        }
        pieces.append({delay, rest});
    }

    // The reference: the whole text with the times its parts arrive. The echo is there at the
    // first pass; pieces due at the same moment arrive together.
    QString whole = echo ? command : QString();
    QList<Arrival> arrivals{{0, whole.size()}};
    qint64 due = 0;
    for (const ScriptedPort::Piece& p : pieces) {
        due += p.delayMs;
        whole += p.text;
        if (arrivals.size() > 1 && arrivals.back().at == due) {
            arrivals.back().length = whole.size();
        } else {
            arrivals.append({due, whole.size()});
        }
    }
    const QString folded = Folded(whole);
    const Reply replies[] = {
        {nullptr, CallOutcome::Ok},    {"NO CARRIER", CallOutcome::NoCarrier},
        {"ERROR", CallOutcome::Error}, {"NO DIALTONE", CallOutcome::NoDialtone},
        {"BUSY", CallOutcome::Busy},   {"NO ANSWER", CallOutcome::NoAnswer},
    };
    qsizetype ends[6];
    const QByteArray expectedLatin1 = expected.toLatin1();
    for (int i = 0; i < 6; ++i) {
        ends[i] = FirstEnd(folded, i == 0 ? expectedLatin1.constData() : replies[i].text);
    }
    qint64 replyAt = Never;
    qsizetype replyLength = 0;
    CallOutcome reply = CallOutcome::NoResponse;
    for (const Arrival& a : arrivals) {
        for (int i = 0; i < 6; ++i) {
            if (ends[i] <= a.length) {
                reply = replies[i].outcome;
                break;
            }
        }
        if (reply != CallOutcome::NoResponse) {
            replyAt = a.at;
            replyLength = a.length;
            break;
        }
    }
    // The limit is measured on the whole-second clock, from the whole second of the start.
    const qint64 timeoutFrom = qint64(limit + 1) * 1000 - startOffsetMs;
    const qint64 timeoutTo = timeoutFrom + SimulatedStepMs - 1;
    // The cancel comes at `cancelAt`; the wait sees it then.
    const qint64 cancelFrom = cancel ? cancelAt : Never;
    const qint64 cancelTo = cancel ? cancelAt + 2 * SimulatedStepMs - 1 : Never;

    // The run itself.
    SimulatedClock clock(start.addMSecs(startOffsetMs));
    ScriptedPort port(clock);
    port.SetEcho(echo);
    port.OnCommand(command, pieces);
    port.Open();
    ReplyWait wait(clock);
    if (cancel) {
        clock.After(cancelAt, [&wait] { wait.Cancel(); });
    }
    std::optional<CallOutcome> ended;
    QObject::connect(&wait, &ReplyWait::Ended, [&ended](CallOutcome o) { ended = o; });
    wait.Start(port, command, expected, limit);
    clock.RunUntil([&ended] { return ended.has_value(); });
    const CallOutcome got = ended.value_or(CallOutcome::Accepted);
    const qint64 endedAt = clock.ElapsedMs();

    const QString detail =
        QStringLiteral("got %1 at %2 ms; reply %3 at %4 ms, limit from %5 ms, cancel from %6 ms")
            .arg(OutcomeName(got))
            .arg(endedAt)
            .arg(OutcomeName(reply))
            .arg(replyAt == Never ? -1 : replyAt)
            .arg(timeoutFrom)
            .arg(cancel ? cancelAt : -1);
    qint64 earliest = replyAt;
    qint64 latestOther = std::min(timeoutTo, cancelTo);
    if (got == CallOutcome::NoResponse) {
        earliest = timeoutFrom;
        latestOther = std::min(replyAt, cancelTo);
        FUZZ_CHECK(endedAt >= timeoutFrom && endedAt <= timeoutTo, detail);
    } else if (got == CallOutcome::Cancelled) {
        earliest = cancelFrom;
        latestOther = std::min(replyAt, timeoutTo);
        FUZZ_CHECK(endedAt >= cancelFrom && endedAt <= cancelTo, detail);
        FUZZ_CHECK(!port.IsOpen(), detail);
    } else {
        FUZZ_CHECK(got == reply, detail);
        FUZZ_CHECK(endedAt == replyAt, detail);
    }
    // Whatever ended the wait could have come first.
    FUZZ_CHECK(earliest <= latestOther, detail);
    if (got != CallOutcome::Cancelled) {
        FUZZ_CHECK(port.IsOpen(), detail);
    }
    FUZZ_CHECK(port.Writes() == QStringList{command}, detail);
    FUZZ_CHECK(port.ReadAllMode(), detail);

    // The buffer holds the latest text received: all of it up to the bound, and beyond the bound
    // at most what the last pass read on top.
    auto receivedBy = [&](qint64 t) {
        qsizetype length = arrivals.front().length;
        for (const Arrival& a : arrivals) {
            if (a.at <= t) {
                length = a.length;
            }
        }
        return length;
    };
    const qsizetype received =
        got == reply && got != CallOutcome::NoResponse ? replyLength : receivedBy(endedAt);
    const qsizetype lastRead = received - receivedBy(endedAt - SimulatedStepMs - 1);
    const QString& buffer = wait.ResponseBuffer();
    FUZZ_CHECK(
        QStringView(whole).left(received).endsWith(buffer),
        detail + QStringLiteral("; buffer %1 of %2 received").arg(buffer.size()).arg(received));
    FUZZ_CHECK(
        buffer.size() >= std::min<qsizetype>(received, ResponseBufferLimit),
        detail + QStringLiteral("; buffer %1 of %2 received").arg(buffer.size()).arg(received));
    FUZZ_CHECK(
        buffer.size() <= ResponseBufferLimit + lastRead,
        detail + QStringLiteral("; buffer %1, last read %2").arg(buffer.size()).arg(lastRead));
    return 0;
}
