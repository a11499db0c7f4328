// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/groupreport.h"

#include <QStringList>

namespace rufblitz {

GroupReport ReportGroupCalls(const QString& groupName, const QList<PlannedOutcome>& outcomes) {
    QStringList lines;
    qsizetype accepted = 0;
    for (const PlannedOutcome& outcome : outcomes) {
        lines << outcome.Line();
        accepted += outcome.Accepted() ? 1 : 0;
    }
    GroupReport report;
    // The status line is narrow and the name box above says which group it was.
    report.Summary =
        QStringLiteral("%1 von %2 Rufen angenommen").arg(accepted).arg(outcomes.size());
    report.Text = QStringLiteral("Gruppe %1: %2\n\n%3")
                      .arg(groupName, report.Summary, lines.join(QLatin1Char('\n')));
    report.AllAccepted = accepted == outcomes.size();
    return report;
}

}  // namespace rufblitz
