/*
 * Sorts recipients by German collation and finds one by name in a list of names, where the first
 * match in list order wins.
 */
#include "common/recipientorder.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>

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

int FindRecipientForNameForm(const QStringList& names, const QString& name) {
    // A launcher names its recipient whole; "Meier" must not page "Hans Meier", who sorts first.
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].compare(name, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    // Reached only when no whole name matched. With "Hans Meier" before "Meier", the name "Meier"
    // has already given 1, while "Mei" gives 0 here. An empty name is contained in any entry, so
    // it gives the first.
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].contains(name, Qt::CaseInsensitive)) {
            return i;
        }
    }
    return -1;
}

bool NameFormCanReach(const QString& name) {
    return !name.startsWith(QLatin1Char('#'));
}

}  // namespace rufblitz
