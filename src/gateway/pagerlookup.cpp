// SPDX-License-Identifier: GPL-3.0-or-later
#include "gateway/pagerlookup.h"

#include "common/inputrules.h"
#include "common/recipientorder.h"
#include "platform/text.h"
#include "storage/groups.h"
#include "storage/recipients.h"
#include "transmission/callplan.h"

namespace rufblitz {

namespace {

SnppTarget TargetFor(const PageRequest& request, const QString& label, const QString& origin) {
    QueuedPage page;
    page.Label = label;
    page.Number = request.Number;
    page.Message = request.Message;
    page.NumberAsName = request.NumberAsName;
    page.RecipientName = request.RecipientName;
    page.Origin = origin;
    return SnppTarget{label, page, false};
}

SnppLookup Refused(const QString& reason) {
    return SnppLookup{{}, reason};
}

}  // namespace

SnppLookup LookUpPager(const QString& id, const QString& bookPath, const QString& iniPath,
                       const QString& origin) {
    if (CheckPagerNumber(id, NumberSource::SnppPager).Fault == NumberFault::None) {
        SnppTarget target = TargetFor(PageRequest{id, QString(), true, QString()}, id, origin);
        target.NeedsMessage = true;
        return SnppLookup{{target}, QString()};
    }
    QList<RecipientEntry> entries = ListRecipients(bookPath);
    SortRecipients(entries);
    QStringList names;
    for (const RecipientEntry& e : entries) {
        names << e.Name;
    }
    const int whole = FindName(names, id);
    if (whole < 0) {
        const QList<RecipientGroup> groups = LoadGroups(iniPath);
        if (const int group = FindGroup(groups, id); group >= 0) {
            SnppLookup lookup;
            for (const PlannedCall& call : CallsForGroup(groups[group], bookPath)) {
                if (call.Request) {
                    lookup.Targets.append(
                        TargetFor(std::get<PageRequest>(*call.Request), call.Label, origin));
                } else {
                    lookup.Targets.append(SnppTarget{call.Label, std::nullopt, false});
                }
            }
            if (lookup.Targets.isEmpty()) {
                return Refused(EmptyGroupText(groups[group].Name));
            }
            return lookup;
        }
    }
    const int found = whole >= 0 ? whole : FindName(names, id, {.OrPartOfName = true});
    if (found < 0) {
        return Refused(QStringLiteral("Kein Empfänger mit dem Namen %1 gefunden!").arg(id));
    }
    const RecipientRecord record = ReadRecipient(bookPath, entries[found].Slot);
    if (TrimBlanks(record.Number).isEmpty()) {
        return Refused(QStringLiteral("Für %1 ist keine Rufnummer gespeichert!").arg(names[found]));
    }
    return SnppLookup{
        {TargetFor(PageRequest{record.Number, TrimBlanks(record.Message), false, names[found]},
                   names[found], origin)},
        QString()};
}

QString PageProblem(const QueuedPage& page) {
    // As the call says it: a control character would become part of a modem command.
    const QString tail = QStringLiteral(" enthält ein Steuerzeichen! Der Ruf wird nicht gesendet.");
    if (HasControlCharacter(page.Number)) {
        return QStringLiteral("Die Rufnummer") + tail;
    }
    if (HasControlCharacter(page.Message)) {
        return QStringLiteral("Die Nachricht") + tail;
    }
    return QString();
}

}  // namespace rufblitz
