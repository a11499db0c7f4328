// SPDX-License-Identifier: GPL-3.0-or-later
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

// How a given name finds one of a list of names. Upper and lower case never count.
struct NameLookup {
    // When no whole name matches, the first name that contains the given one.
    bool OrPartOfName = false;
    // Blanks and tabs around either name do not count.
    bool Trimmed = false;
};

// The name lookup: the index of the first of `names` (a list in the order the program shows it)
// that `name` finds, -1 when none.
int FindName(const QStringList& names, const QString& name, NameLookup lookup = {});

// The name form cannot reach a name that starts with "#": "/#..." is the direct form.
bool NameFormCanReach(const QString& name);

}  // namespace rufblitz
