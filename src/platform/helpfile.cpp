// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/helpfile.h"

namespace rufblitz {

QList<HelpTopic> ParseHelpFile(const QString& text) {
    QList<HelpTopic> topics;
    HelpTopic* current = nullptr;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        if (line.startsWith(QLatin1Char(';'))) {
            continue;
        }
        if (line.startsWith(QLatin1String("@topic "))) {
            bool ok = false;
            const int context = line.mid(7).trimmed().toInt(&ok);
            if (!ok) {
                // Without a valid number the lines that follow are skipped up to the next valid
                // "@topic", rather than added to the topic before.
                current = nullptr;
                continue;
            }
            topics.append(HelpTopic{context, {}, {}, {}, {}});
            // Append may move the elements, so the pointer is taken anew after each one.
            current = &topics.last();
            continue;
        }
        if (current == nullptr) {
            continue;
        }
        if (line.startsWith(QLatin1String("@title "))) {
            current->Title = line.mid(7).trimmed();
        } else if (line.startsWith(QLatin1String("@keywords "))) {
            for (const QString& k : line.mid(10).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                if (!k.trimmed().isEmpty()) {
                    current->Keywords << k.trimmed();
                }
            }
        } else if (line.startsWith(QLatin1String("@see "))) {
            for (const QString& n : line.mid(5).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                bool ok = false;
                if (const int c = n.toInt(&ok); ok) {
                    current->SeeAlso << c;
                }
            }
        } else {
            current->Body += line + QLatin1Char('\n');
        }
    }
    // Drops the line break added after the last line and blank lines around the body; those
    // between paragraphs stay.
    for (HelpTopic& t : topics) {
        t.Body = t.Body.trimmed();
    }
    return topics;
}

QList<HelpTopic> SearchHelp(const QList<HelpTopic>& topics, const QString& key) {
    const QString k = key.trimmed();
    QList<HelpTopic> found;
    for (const HelpTopic& t : topics) {
        // The key is trimmed first, so one of blanks only also matches all topics.
        bool match = k.isEmpty() || t.Title.contains(k, Qt::CaseInsensitive);
        for (const QString& word : t.Keywords) {
            match = match || word.contains(k, Qt::CaseInsensitive);
        }
        if (match) {
            found << t;
        }
    }
    return found;
}

}  // namespace rufblitz
