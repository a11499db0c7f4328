#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "storage/recipients.h"

namespace rufblitz {

// The one order of recipients wherever a list shows them: alphabetical as a German reader
// expects it (umlauts beside their base letters), without regard to upper and lower case;
// equal names keep the order of the book.
void SortRecipients(QList<RecipientEntry>& entries);

// The entry of `names` (a list in that order) that the name form of the command line means:
// the first whose whole name equals `name` without regard to case, otherwise the first that
// contains it. -1 when none does.
int FindRecipientForNameForm(const QStringList& names, const QString& name);

// The name form cannot reach a name that starts with "#": "/#..." is the direct form.
bool NameFormCanReach(const QString& name);

}  // namespace rufblitz
