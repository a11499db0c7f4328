// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/groups.h"

#include "platform/profile.h"
#include "platform/text.h"

namespace rufblitz {

QStringList SplitMembers(const QString& value) {
    QStringList members;
    // "Meier; ;Anna Schulz " gives "Meier" and "Anna Schulz"; a name listed twice stays twice.
    for (const QString& part : value.split(MemberSeparator)) {
        const QString member = TrimBlanksAndTabs(part);
        if (!member.isEmpty()) {
            members.append(member);
        }
    }
    return members;
}

QString JoinMembers(const QStringList& members) {
    return members.join(MemberSeparator);
}

QString GroupNameProblem(const QString& name) {
    const QString trimmed = TrimBlanksAndTabs(name);
    if (trimmed.isEmpty()) {
        return QStringLiteral("Geben Sie einen Namen für die Gruppe ein!");
    }
    // Counted in UTF-16 units after trimming, so exactly 30 still passes.
    if (trimmed.size() > MaxGroupNameLength) {
        return QStringLiteral("Der Name der Gruppe darf höchstens %1 Zeichen lang sein!")
            .arg(MaxGroupNameLength);
    }
    if (trimmed.startsWith(u'#')) {
        return QStringLiteral("Geben Sie den Namen ohne # am Anfang ein!");
    }
    if (trimmed.contains(u'=') || trimmed.contains(MemberSeparator) || trimmed.contains(u'[') ||
        trimmed.contains(u']') || HasControlCharacter(trimmed)) {
        return QStringLiteral(
            "Der Name der Gruppe darf kein =, ;, [, ] und kein Steuerzeichen enthalten!");
    }
    return QString();
}

bool CanBeMember(const QString& recipientName) {
    return !recipientName.contains(MemberSeparator) && !HasControlCharacter(recipientName);
}

int FindGroup(const QList<RecipientGroup>& groups, const QString& name) {
    // Only the wanted name is trimmed, so names in the list must already be, as LoadGroups leaves
    // them.
    const QString wanted = TrimBlanksAndTabs(name);
    for (qsizetype i = 0; i < groups.size(); ++i) {
        if (groups[i].Name.compare(wanted, Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QList<RecipientGroup> LoadGroups(const QString& iniPath) {
    QList<RecipientGroup> groups;
    for (const IniEntry& entry : ReadIniSection(iniPath, GroupsSection)) {
        // FindGroup sees just the groups accepted so far, so of the keys "Nacht" and "NACHT" the
        // first wins.
        if (!GroupNameProblem(entry.Key).isEmpty() || FindGroup(groups, entry.Key) >= 0) {
            continue;
        }
        groups.append({TrimBlanksAndTabs(entry.Key), SplitMembers(entry.Value)});
    }
    return groups;
}

bool SaveGroups(const QString& iniPath, const QList<RecipientGroup>& groups) {
    QList<IniEntry> entries;
    for (const RecipientGroup& group : groups) {
        entries.append({group.Name, JoinMembers(group.Members)});
    }
    return WriteIniSection(iniPath, GroupsSection, entries);
}

}  // namespace rufblitz
