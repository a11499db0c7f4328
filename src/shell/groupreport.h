// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include "transmission/callplan.h"

namespace rufblitz {

// What the main window tells once it has paged a group: one box with how each member fared,
// and a summary that the status line keeps.
struct GroupReport {
    QString Text;              // the box: "Gruppe <name>: <summary>", a blank line, a line each
    QString Summary;           // "2 von 3 Rufen angenommen"
    bool AllAccepted = false;  // the box then has no icon, otherwise the stop icon
};

GroupReport ReportGroupCalls(const QString& groupName, const QList<PlannedOutcome>& outcomes);

}  // namespace rufblitz
