// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace rufblitz {

// One topic of the help file.
struct HelpTopic {
    int Context = 0;
    QString Title;
    QStringList Keywords;
    QString Body;        // paragraphs separated by blank lines
    QList<int> SeeAlso;  // context numbers
};

// The help file RUFBLITZ.HLP is UTF-8 text of our own, one topic after the other:
//
//   ; a comment line
//   @topic 1000
//   @title Empfänger auswählen
//   @keywords Empfänger; Name; Liste
//   @see 1009 1013
//   The text. A blank line starts a new paragraph; a line starting with "- " is a list item.
//
// Topics are found by context number; the contents list them in file order.
QList<HelpTopic> ParseHelpFile(const QString& text);

// Topics whose title or keywords contain `key` (case-insensitive); all topics for "".
QList<HelpTopic> SearchHelp(const QList<HelpTopic>& topics, const QString& key);

}  // namespace rufblitz
