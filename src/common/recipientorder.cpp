// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/recipientorder.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>

#include "platform/text.h"

namespace rufblitz {

void SortRecipients(QList<RecipientEntry>& entries) {
    QCollator collator(QLocale(QLocale::German, QLocale::Germany));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    std::stable_sort(entries.begin(), entries.end(),
                     [&collator](const RecipientEntry& a, const RecipientEntry& b) {
                         return collator.compare(a.Name, b.Name) < 0;
                     });
}

int FindName(const QStringList& names, const QString& name, NameLookup lookup) {
    const auto prepared = [&lookup](const QString& text) {
        return lookup.Trimmed ? TrimBlanksAndTabs(text) : text;
    };
    const QString wanted = prepared(name);
    // A whole name first: a launcher names its recipient whole, and "Meier" must not page
    // "Hans Meier", who sorts first.
    for (int i = 0; i < names.size(); ++i) {
        if (prepared(names[i]).compare(wanted, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    if (lookup.OrPartOfName) {
        for (int i = 0; i < names.size(); ++i) {
            if (prepared(names[i]).contains(wanted, Qt::CaseInsensitive)) {
                return i;
            }
        }
    }
    return -1;
}

bool NameFormCanReach(const QString& name) {
    return !name.startsWith(QLatin1Char('#'));
}

}  // namespace rufblitz
