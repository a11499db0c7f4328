// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "storage/pagequeue.h"
#include "transmission/callplan.h"

namespace rufblitz {

// What a command-line start hands to the running gateway: its pages, one line each.
QByteArray EncodeHandOverRequest(const QList<QueuedPage>& pages);
// Nothing for bytes that are no request.
std::optional<QList<QueuedPage>> DecodeHandOverRequest(const QByteArray& bytes);

// One line of the gateway's answer.
struct HandOverMessage {
    enum Kind {
        Status,   // a step of the call of page `Index`: `Text`
        Problem,  // something the command line would have said: `Text`
        Outcome,  // page `Index` has its outcome
        Refused,  // the gateway took none of the pages: `Text` says why
        Done,     // every page has its outcome; nothing follows
    };
    Kind What = Done;
    qsizetype Index = 0;
    QString Text;
    PlannedOutcome Result;
};

QByteArray EncodeHandOverMessage(const HandOverMessage& message);
std::optional<HandOverMessage> DecodeHandOverMessage(const QByteArray& line);

}  // namespace rufblitz
