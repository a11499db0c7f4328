#include <QTest>

#include "common/inputrules.h"

using namespace rufblitz;

class InputRulesTest : public QObject {
    Q_OBJECT

  private slots:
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
        QVERIFY(MessageKeyPasses(8));
        QVERIFY(!MessageKeyPasses(8, false));
        QVERIFY(!MessageKeyPasses('u'));
        QVERIFY(!MessageKeyPasses(13));  // Enter, when it reaches the box
        QVERIFY(!MessageKeyPasses(1));   // Ctrl+A
        QVERIFY(!MessageKeyPasses(0));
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
        QCOMPARE(IsDirectFormNumber(afterR), passes);
    }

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
