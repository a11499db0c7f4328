// SPDX-License-Identifier: GPL-3.0-or-later
// The checks of the recipient book and the re-registration dialog, as pure functions: the first
// failing field in the order the user is told, with the dialog's own texts.

#include <QTest>

#include "common/inputchecks.h"

using namespace rufblitz;

class InputChecksTest : public QObject {
    Q_OBJECT

  private slots:
    void bookEntry_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("field");  // "" when the entry passes
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("clears");
        QTest::newRow("passes") << "Meier"
                                << "1234567"
                                << ""
                                << "" << false;
        QTest::newRow("blanks are a name") << "  "
                                           << "1234567"
                                           << ""
                                           << "" << false;
        QTest::newRow("no name, no number") << ""
                                            << ""
                                            << "name"
                                            << "Geben Sie einen beliebigen Namen ein" << false;
        QTest::newRow("free-slot marker") << "a@@@@@b"
                                          << "1234567"
                                          << "name"
                                          << "Geben Sie den Namen ohne Sonderzeichen ein!" << false;
        QTest::newRow("hash in front") << "#1"
                                       << "1234567"
                                       << "name"
                                       << "Geben Sie den Namen ohne # am Anfang ein!" << false;
        QTest::newRow("hash inside") << "Nr. #1"
                                     << "1234567"
                                     << ""
                                     << "" << false;
        QTest::newRow("no number") << "Meier"
                                   << ""
                                   << "number"
                                   << "Geben Sie zum Namen eine Rufnummer ein" << false;
        QTest::newRow("6 digits") << "Meier"
                                  << "123456"
                                  << "number"
                                  << "Sie müssen 7 Ziffern eingeben" << false;
        QTest::newRow("short, with a letter") << "Meier"
                                              << "12a"
                                              << "number"
                                              << "Sie müssen 7 Ziffern eingeben" << false;
        QTest::newRow("a letter") << "Meier"
                                  << "12a4567"
                                  << "number"
                                  << "Bitte nur Zahlen eingeben" << true;
        QTest::newRow("a blank") << "Meier"
                                 << "123 567"
                                 << "number"
                                 << "Bitte nur Zahlen eingeben" << true;
    }
    void bookEntry() {
        QFETCH(QString, name);
        QFETCH(QString, number);
        QFETCH(QString, field);
        QFETCH(QString, message);
        QFETCH(bool, clears);
        const auto problem = CheckBookEntry(name, number);
        QCOMPARE(problem.has_value(), !field.isEmpty());
        if (problem) {
            QCOMPARE(QString(problem->Where == BookField::Name ? "name" : "number"), field);
            QCOMPARE(problem->Message, message);
            QCOMPARE(problem->ClearField, clears);
        }
    }

    void reRegistration_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("postalCode");
        QTest::addColumn<QString>("field");  // "" when it passes
        QTest::addColumn<QString>("message");
        QTest::newRow("passes") << "1234567"
                                << "ab1 "
                                << "10115"
                                << ""
                                << "";
        QTest::newRow("nothing typed")
            << ""
            << ""
            << ""
            << "number"
            << "Bevor sie umbuchen geben Sie bitte Ihre SCALL-Nummer an!";
        QTest::newRow("number short") << "123456"
                                      << ""
                                      << ""
                                      << "number"
                                      << "Die Empfängernummer ist nicht vollständig!";
        QTest::newRow("number with a blank") << "123456 "
                                             << "abcd"
                                             << "10115"
                                             << "number"
                                             << "Ihre SCALLNummer enthält ungültige Zeichen!";
        QTest::newRow("no password") << "1234567"
                                     << ""
                                     << "10115"
                                     << "password"
                                     << "Geben Sie zum Umbuchen bitte Ihr Empfänger-Paßwort an!";
        QTest::newRow("password short") << "1234567"
                                        << "abc"
                                        << "10115"
                                        << "password"
                                        << "Das Paßwort ist nicht vollständig!";
        QTest::newRow("no postal code")
            << "1234567"
            << "abcd"
            << ""
            << "postal code"
            << "Zum Umbuchen geben Sie bitte eine neue Postleitzahl an!";
        QTest::newRow("postal code short") << "1234567"
                                           << "abcd"
                                           << "1011"
                                           << "postal code"
                                           << "Die Postleitzahl ist nicht vollständig!";
        QTest::newRow("postal code with a letter") << "1234567"
                                                   << "abcd"
                                                   << "1011a"
                                                   << "postal code"
                                                   << "Die Postleitzahl ist nicht vollständig!";
    }
    void reRegistration() {
        QFETCH(QString, number);
        QFETCH(QString, password);
        QFETCH(QString, postalCode);
        QFETCH(QString, field);
        QFETCH(QString, message);
        const auto problem = CheckReRegistration(number, password, postalCode);
        QCOMPARE(problem.has_value(), !field.isEmpty());
        if (problem) {
            const char* names[] = {"number", "password", "postal code"};
            QCOMPARE(QString(names[int(problem->Where)]), field);
            QCOMPARE(problem->Message, message);
            QVERIFY(!problem->ClearField);
        }
    }
};

QTEST_APPLESS_MAIN(InputChecksTest)
#include "tst_inputchecks.moc"
