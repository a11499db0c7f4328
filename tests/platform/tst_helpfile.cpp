// SPDX-License-Identifier: GPL-3.0-or-later
#include <QFile>
#include <QSet>
#include <QTest>

#include <algorithm>

#include "platform/helpfile.h"

using namespace rufblitz;

namespace {
const QString kHelpFile = QStringLiteral(RUFBLITZ_SOURCE_DIR "/help/RUFBLITZ.HLP");
}

class HelpFileTest : public QObject {
    Q_OBJECT

  private slots:
    void everyContextTheWindowsUseHasATopic() {
        QFile file(kHelpFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<HelpTopic> topics = ParseHelpFile(QString::fromUtf8(file.readAll()));
        QSet<int> seen;
        for (const HelpTopic& t : topics) {
            QVERIFY2(!seen.contains(t.Context), qPrintable(QString::number(t.Context)));
            seen.insert(t.Context);
            QVERIFY(!t.Title.isEmpty());
            QVERIFY(!t.Body.isEmpty());
            for (int see : t.SeeAlso) {
                // A reference may point to a topic further down, so the whole list is searched and
                // not just the numbers seen so far.
                QVERIFY2(std::any_of(topics.begin(), topics.end(),
                                     [see](const HelpTopic& o) { return o.Context == see; }),
                         qPrintable(QString("%1 -> %2").arg(t.Context).arg(see)));
            }
        }
        // The check goes one way: these contexts must exist, and further topics are allowed.
        for (int context : {1,    2,    3,    12,   1000, 1003, 1004, 1005, 1007, 1008,
                            1009, 1010, 1013, 1015, 1020, 1021, 1022, 1023, 1024, 1025}) {
            QVERIFY2(seen.contains(context), qPrintable(QString::number(context)));
        }
    }

    void parsesTheFormat() {
        // The empty keyword after the last semicolon and the "x" among the references are skipped.
        // "@topic nope" has no number and starts no topic, yet it ends topic 7, so "verloren"
        // lands in no body.
        const QList<HelpTopic> topics = ParseHelpFile(
            "; comment\r\n@topic 7\r\n@title Eins\r\n@keywords a; B c ;\r\n@see 8 x 9\r\n"
            "Erste Zeile\r\n\r\n- Punkt\r\n@topic nope\r\nverloren\r\n@topic 8\r\n@title Zwei\r\n");
        QCOMPARE(topics.size(), 2);
        QCOMPARE(topics[0].Context, 7);
        QCOMPARE(topics[0].Title, QString("Eins"));
        QCOMPARE(topics[0].Keywords, (QStringList{"a", "B c"}));
        QCOMPARE(topics[0].SeeAlso, (QList<int>{8, 9}));
        QCOMPARE(topics[0].Body, QString("Erste Zeile\n\n- Punkt"));
        QCOMPARE(topics[1].Body, QString());
        QCOMPARE(SearchHelp(topics, "b C").size(), 1);
        QCOMPARE(SearchHelp(topics, "").size(), 2);
        // Topic 8 has neither keywords nor body, so it can only be found by its title.
        QCOMPARE(SearchHelp(topics, "zwei").first().Context, 8);
    }
};

QTEST_GUILESS_MAIN(HelpFileTest)
#include "tst_helpfile.moc"
