// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTest>

#include "common/inputrules.h"
#include "common/recipientorder.h"

using namespace rufblitz;

class InputRulesTest : public QObject {
    Q_OBJECT

  private slots:
    // The expected result is 0 for a text that may be sent and 1 for one with a forbidden
    // character.
    void checkMessageCharacters_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("result");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("every allowed character") << "0(12)-34 U56789" << 0;
        QTest::newRow("hash") << "12#" << 1;
        QTest::newRow("lower-case u") << "1u" << 1;
        QTest::newRow("star") << "*" << 1;
        QTest::newRow("comma") << "1,2" << 1;
        QTest::newRow("other letter") << "A" << 1;
        QTest::newRow("umlaut") << "Ü" << 1;
        QTest::newRow("tab") << "1\t2" << 1;
        // Unicode classes U+FF11 as a digit, so a check by character class instead of by 0 to 9
        // would fail here.
        QTest::newRow("full-width digit") << QString(QChar(0xFF11)) << 1;
    }
    void checkMessageCharacters() {
        QFETCH(QString, text);
        QFETCH(int, result);
        QCOMPARE(CheckMessageCharacters(text), result);
    }

    void keyFilter() {
        QVERIFY(MessageKeyPasses('U'));
        QVERIFY(MessageKeyPasses('7'));
        QVERIFY(MessageKeyPasses(' '));
        // Code 8 is Backspace; the second argument decides whether it passes.
        QVERIFY(MessageKeyPasses(8));
        QVERIFY(!MessageKeyPasses(8, false));
        QVERIFY(!MessageKeyPasses('u'));
        QVERIFY(!MessageKeyPasses(13));  // Enter, when it reaches the box
        QVERIFY(!MessageKeyPasses(1));   // Ctrl+A
        QVERIFY(!MessageKeyPasses(0));
        // Cut to 16 bits this code would be 0x30, the digit 0, so the filter has to compare the
        // full value.
        QVERIFY(!MessageKeyPasses(0x10030));
    }

    // What follows "R:" in the direct form of the command line.
    void directFormNumber_data() {
        QTest::addColumn<QString>("afterR");
        QTest::addColumn<bool>("passes");
        QTest::newRow("7 digits, then M:") << "1234567M:112" << true;
        QTest::newRow("7 digits at the end") << "1234567" << true;
        QTest::newRow("7 digits, then a blank") << "1234567 M:1" << true;
        QTest::newRow("empty field") << "M:2" << false;
        QTest::newRow("nothing") << "" << false;
        QTest::newRow("6 digits") << "123456M:1" << false;
        QTest::newRow("8 digits") << "12345678M:1" << false;
        QTest::newRow("8 digits at the end") << "12345678" << false;
        QTest::newRow("letter among them") << "12a4567M:1" << false;
        QTest::newRow("blank in front") << " 1234567M:1" << false;
        QTest::newRow("carriage return") << "\rATS0=1M:1" << false;
        QTest::newRow("full-width digit") << "123456" + QString(QChar(0xFF17)) + "M:1" << false;
    }
    void directFormNumber() {
        QFETCH(QString, afterR);
        QFETCH(bool, passes);
        const PagerNumber number = CheckPagerNumber(afterR, NumberSource::DirectForm);
        QCOMPARE(number.Fault == NumberFault::None, passes);
        if (passes) {
            QCOMPARE(number.Dialled, afterR.left(7));
        }
    }

    // The one rule for every place a pager number comes from.
    void pagerNumber_data() {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("dialled");
        const int book = int(NumberSource::BookEntry);
        const int page = int(NumberSource::SinglePage);
        const int group = int(NumberSource::GroupMember);
        const int none = int(NumberFault::None);
        const int empty = int(NumberFault::Empty);
        const int length = int(NumberFault::WrongLength);
        const int digits = int(NumberFault::NotDigits);
        QTest::newRow("book: 7 digits") << book << "1234567" << none << "1234567";
        QTest::newRow("book: empty") << book << "" << empty << "";
        QTest::newRow("book: 6 digits") << book << "123456" << length << "123456";
        QTest::newRow("book: short and a letter") << book << "12a" << length << "12a";
        QTest::newRow("book: 8 digits") << book << "12345678" << length << "12345678";
        QTest::newRow("book: a letter") << book << "12a4567" << digits << "12a4567";
        QTest::newRow("book: a blank") << book << "123456 " << digits << "123456 ";
        QTest::newRow("book: a sign") << book << "+123456" << digits << "+123456";
        QTest::newRow("page: as it stands") << page << " 12 a" << none << " 12 a";
        QTest::newRow("page: only blanks") << page << "   " << none << "   ";
        QTest::newRow("page: empty") << page << "" << empty << "";
        QTest::newRow("group: blanks dropped") << group << " 1234567  " << none << "1234567";
        QTest::newRow("group: tabs kept") << group << "\t1234567" << none << "\t1234567";
        QTest::newRow("group: only blanks") << group << "       " << empty << "";
        QTest::newRow("group: empty") << group << "" << empty << "";
        QTest::newRow("SNPP: a number")
            << int(NumberSource::SnppPager) << "1234567" << none << "1234567";
        QTest::newRow("SNPP: a name")
            << int(NumberSource::SnppPager) << "Meier" << length << "Meier";
        QTest::newRow("SNPP: 8 digits")
            << int(NumberSource::SnppPager) << "12345678" << length << "12345678";
        QTest::newRow("direct: 7 digits, then M:")
            << int(NumberSource::DirectForm) << "1234567M:1" << none << "1234567";
        QTest::newRow("direct: nothing") << int(NumberSource::DirectForm) << "" << empty << "";
        QTest::newRow("direct: 8 digits")
            << int(NumberSource::DirectForm) << "12345678" << length << "1234567";
        QTest::newRow("direct: a letter")
            << int(NumberSource::DirectForm) << "12a4567M:1" << digits << "12a4567";
    }
    void pagerNumber() {
        QFETCH(int, source);
        QFETCH(QString, text);
        QFETCH(int, fault);
        QFETCH(QString, dialled);
        const PagerNumber number = CheckPagerNumber(text, NumberSource(source));
        QCOMPARE(int(number.Fault), fault);
        QCOMPARE(number.Dialled, dialled);
    }

    // The one lookup of a given name among the names a list shows, in that list's order.
    void nameLookup_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("orPart");
        QTest::addColumn<bool>("trimmed");
        QTest::addColumn<int>("found");
        const QStringList book{"Hans Meier", "Meier", "meier", " Anna\t", "Zubehör"};
        QTest::newRow("whole name") << book << "Meier" << false << false << 1;
        QTest::newRow("whole name before a part") << book << "Meier" << true << false << 1;
        QTest::newRow("case does not count") << book << "MEIER" << false << false << 1;
        QTest::newRow("part not taken") << book << "Zube" << false << false << -1;
        QTest::newRow("part taken") << book << "Zube" << true << false << 4;
        QTest::newRow("first part in list order") << book << "eier" << true << false << 0;
        QTest::newRow("case does not count in a part") << book << "ZUBEHÖR" << true << false << 4;
        QTest::newRow("blanks count") << book << "Anna" << false << false << -1;
        QTest::newRow("blanks count in a part") << book << "Meier " << true << false << -1;
        QTest::newRow("trimmed") << book << "Anna" << false << true << 3;
        QTest::newRow("trimmed given") << book << "\tMeier  " << false << true << 1;
        QTest::newRow("empty list") << QStringList{} << "Meier" << true << true << -1;
    }
    void nameLookup() {
        QFETCH(QStringList, names);
        QFETCH(QString, name);
        QFETCH(bool, orPart);
        QFETCH(bool, trimmed);
        QFETCH(int, found);
        QCOMPARE(FindName(names, name, {.OrPartOfName = orPart, .Trimmed = trimmed}), found);
    }

    // Only plain digits count. Qt's own number conversions would take a sign, leading spaces or an
    // exponent, as the refused texts show.
    void decimalNumber() {
        QVERIFY(IsDecimalNumber("1234567"));
        QVERIFY(IsDecimalNumber("0"));
        QVERIFY(!IsDecimalNumber(""));
        QVERIFY(!IsDecimalNumber("123456a"));
        QVERIFY(!IsDecimalNumber("+123456"));
        QVERIFY(!IsDecimalNumber("12345.6"));
        QVERIFY(!IsDecimalNumber(" 123456"));
        QVERIFY(!IsDecimalNumber("1e5"));
    }
};

QTEST_APPLESS_MAIN(InputRulesTest)
#include "tst_inputrules.moc"
