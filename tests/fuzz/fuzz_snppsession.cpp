// SPDX-License-Identifier: GPL-3.0-or-later
// The SNPP session from arbitrary client bytes: fed whole and fed in pieces (their sizes from the
// first input byte), it answers byte for byte the same. Each line the client ends gets exactly one
// reply besides HELP's 214 lines, until QUIT; every reply is one line "NNN text" with a code of
// RFC 1861; a SEND hands out at most 64 pages; what waits for a line end stays within a line.
//
// Input: [piece seed][client bytes]

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <QSet>
#include <cstdint>

#include "fuzzsupport.h"
#include "gateway/snppsession.h"

using namespace rufblitz;
using namespace rufblitz::fuzz;

namespace {

SnppTarget Target(const QString& label, bool needsMessage) {
    QueuedPage page;
    page.Label = label;
    page.Number = "1234567";
    page.Message = needsMessage ? QString() : QStringLiteral("112");
    return SnppTarget{label, page, needsMessage};
}

// A number, a recipient, a group of ten with a member missing, nobody else.
SnppLookup Lookup(const QString& id) {
    if (id.size() == 7 && std::all_of(id.begin(), id.end(), [](QChar c) { return c.isDigit(); })) {
        return {{Target(id, true)}, {}};
    }
    if (id.compare(QLatin1String("meier"), Qt::CaseInsensitive) == 0) {
        return {{Target(id, false)}, {}};
    }
    if (id == QLatin1String("Gruppe")) {
        QList<SnppTarget> members;
        for (int i = 0; i < 9; ++i) {
            members << Target(QString::number(i), false);
        }
        members << SnppTarget{QStringLiteral("Weg"), std::nullopt, false};
        return {members, {}};
    }
    return {{}, QStringLiteral("Kein Empfänger mit dem Namen %1 gefunden!").arg(id)};
}

struct Run {
    QByteArray replies;
    int sends = 0;
    bool closed = false;
};

// Feeds `pieces` one after the other; every SEND is answered at once, every page accepted.
Run Drive(const QList<QByteArray>& pieces) {
    SnppSession session(Lookup);
    Run run;
    const auto take = [&](SnppStep step) {
        for (;;) {
            run.replies += step.Reply;
            run.closed = run.closed || step.Close;
            if (!step.Send) {
                return;
            }
            ++run.sends;
            FUZZ_CHECK(step.Send->size() >= 1 && step.Send->size() <= SnppMaxPagesPerSend,
                       QString::number(step.Send->size()));
            FUZZ_CHECK(session.Waiting(), QString());
            QList<PlannedOutcome> outcomes;
            for (const SnppTarget& target : *step.Send) {
                FUZZ_CHECK(!target.Page || !target.Page->Message.isEmpty() || !target.NeedsMessage,
                           target.Label);
                outcomes << PlannedOutcome{target.Label, PlannedOutcome::Kind::Called,
                                           CallOutcome::Accepted, 1};
            }
            step = session.Finish(outcomes);
        }
    };
    for (const QByteArray& piece : pieces) {
        take(session.Feed(piece));
        FUZZ_CHECK(session.Buffered() <= SnppMaxLineLength + 1,
                   QString::number(session.Buffered()));
    }
    return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const QByteArray input(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const Run whole = Drive({input});

    QRandomGenerator pieces(data[0]);
    QList<QByteArray> split;
    for (qsizetype at = 0; at < input.size();) {
        const qsizetype length = qsizetype(pieces.bounded(1, 600));
        split << input.mid(at, length);
        at += length;
    }
    const Run inPieces = Drive(split);
    FUZZ_CHECK(whole.replies == inPieces.replies,
               Shown(whole.replies) + QStringLiteral(" / ") + Shown(inPieces.replies));
    FUZZ_CHECK(whole.sends == inPieces.sends && whole.closed == inPieces.closed, QString());

    static const QSet<QByteArray> codes{"214", "221", "250", "421", "500",
                                        "503", "550", "552", "554"};
    FUZZ_CHECK(whole.replies.isEmpty() || whole.replies.endsWith("\r\n"), Shown(whole.replies));
    qsizetype answers = 0;
    for (const QByteArray& line : whole.replies.split('\n')) {
        if (line.isEmpty()) {
            continue;
        }
        FUZZ_CHECK(line.endsWith('\r') && line.size() >= 5 && line[3] == ' ' &&
                       codes.contains(line.left(3)) && !line.chopped(1).contains('\r'),
                   Shown(line));
        if (!line.startsWith("214")) {
            ++answers;
        }
    }
    const qsizetype lines = input.count('\n');
    FUZZ_CHECK(whole.closed ? answers <= lines : answers == lines,
               QStringLiteral("%1 answers to %2 lines").arg(answers).arg(lines));
    return 0;
}
