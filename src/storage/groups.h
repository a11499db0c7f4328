// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace rufblitz {

// Groups of recipients live in section [Gruppen] of the settings file, one key a group:
// "Bereitschaft=Meier;Müller;Anna Schulz". The Windows program ignores the section.
inline const QString GroupsSection = QStringLiteral("Gruppen");
inline constexpr QChar MemberSeparator = u';';
// As long as a recipient's name may be, so that a group's launcher title looks like one's.
inline constexpr int MaxGroupNameLength = 30;

struct RecipientGroup {
    QString Name;
    QStringList Members;  // recipient names as the book holds them, without trailing blanks

    bool operator==(const RecipientGroup&) const = default;
};

// The groups in file order. Blanks around names are dropped, so are empty member names, a key
// that is no valid group name (edited by hand) and a second group of the same name.
QList<RecipientGroup> LoadGroups(const QString& iniPath);
// Rewrites the whole section in one atomic write (no groups remove it). False when the file
// could not be written; it is then unchanged.
bool SaveGroups(const QString& iniPath, const QList<RecipientGroup>& groups);

QStringList SplitMembers(const QString& value);
QString JoinMembers(const QStringList& members);

// Why `name` cannot name a group, as a German message, or "" when it can: it must not be empty,
// longer than a recipient's name, start with "#" (the command line's direct form) or hold "=",
// ";", "[", "]" or a control character (they would break the line in the settings file).
QString GroupNameProblem(const QString& name);
// A member name that cannot be stored in a group: one holding ";" or a control character.
bool CanBeMember(const QString& recipientName);

// The group called `name` (whole name, without regard to case), or -1.
int FindGroup(const QList<RecipientGroup>& groups, const QString& name);

}  // namespace rufblitz
