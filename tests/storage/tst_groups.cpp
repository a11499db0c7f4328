// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTest>

#include "storage/groups.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

class GroupsTest : public QObject {
    Q_OBJECT

  private slots:
    void load_data();
    void load();
    void saveWritesTheSectionOnly();
    void names_data();
    void names();
};

void GroupsTest::load_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("members");  // each group's members joined by "|"

    // The file holds Windows-1252, where ü is the single byte FC, while the expected names are
    // Unicode strings.
    QTest::newRow("as a user writes it")
        << QByteArray(
               "[SCALL]\r\nRufnummer=01681\r\n[Gruppen]\r\n"
               "Bereitschaft=Meier;M\xFCller;Anna Schulz\r\nTechnik=Schmidt\r\n")
        << QStringList{"Bereitschaft", "Technik"}
        << QStringList{"Meier|Müller|Anna Schulz", "Schmidt"};
    QTest::newRow("blanks and empty members dropped")
        << QByteArray("[Gruppen]\n  Nacht  =  Meier ; ;Anna Schulz ;\n") << QStringList{"Nacht"}
        << QStringList{"Meier|Anna Schulz"};
    // Names are compared without regard to case, and the first entry wins: NACHT=Schmidt neither
    // adds a group nor changes the members of Nacht.
    QTest::newRow("keys that cannot name a group, a second group of one name")
        << QByteArray("[Gruppen]\r\n#R:1=Meier\r\nA;B=Meier\r\nNacht=Meier\r\nNACHT=Schmidt\r\n")
        << QStringList{"Nacht"} << QStringList{"Meier"};
    QTest::newRow("a group without members")
        << QByteArray("[Gruppen]\r\nLeer=\r\n") << QStringList{"Leer"} << QStringList{""};
    QTest::newRow("a Windows file without the section")
        << QByteArray("[Modem]\r\nPort=2\r\n") << QStringList{} << QStringList{};
}

void GroupsTest::load() {
    QFETCH(QByteArray, content);
    QFETCH(QStringList, names);
    QFETCH(QStringList, members);
    TempProgramDir dir;
    dir.Write("Rufblitz.INI", content);
    QStringList gotNames;
    QStringList gotMembers;
    for (const RecipientGroup& g : LoadGroups(dir.File("Rufblitz.INI"))) {
        gotNames << g.Name;
        gotMembers << g.Members.join('|');
    }
    QCOMPARE(gotNames, names);
    QCOMPARE(gotMembers, members);
}

void GroupsTest::saveWritesTheSectionOnly() {
    TempProgramDir dir;
    dir.Write("Rufblitz.INI",
              "[Modem]\r\nPort=2\r\n[Gruppen]\r\nAlt=Meier\r\n[User]\r\nSCALLNr.=7\r\n");
    const QString ini = dir.File("Rufblitz.INI");
    const QList<RecipientGroup> groups{{"Bereitschaft", {"Meier", "Müller", "Anna Schulz"}},
                                       {"Technik", {}}};
    // The new groups take the place of the old section between [Modem] and [User]; Alt disappears
    // because the list passed in is the complete new content.
    QVERIFY(SaveGroups(ini, groups));
    QCOMPARE(
        dir.Read("Rufblitz.INI"),
        QByteArray("[Modem]\r\nPort=2\r\n[Gruppen]\r\nBereitschaft=Meier;M\xFCller;Anna Schulz\r\n"
                   "Technik=\r\n[User]\r\nSCALLNr.=7\r\n"));
    QCOMPARE(LoadGroups(ini), groups);
    // An empty list removes the section header too, not just its entries.
    QVERIFY(SaveGroups(ini, {}));
    QCOMPARE(dir.Read("Rufblitz.INI"), QByteArray("[Modem]\r\nPort=2\r\n[User]\r\nSCALLNr.=7\r\n"));
}

void GroupsTest::names_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("problem");

    QTest::newRow("plain") << "Bereitschaft"
                           << "";
    QTest::newRow("umlauts and blanks") << "Wache Süd"
                                        << "";
    // Together with the row of 31 characters this pins the limit from both sides.
    QTest::newRow("thirty characters") << QString(30, 'x') << "";
    QTest::newRow("empty") << "   "
                           << "Geben Sie einen Namen für die Gruppe ein!";
    QTest::newRow("too long") << QString(31, 'x')
                              << "Der Name der Gruppe darf höchstens 30 Zeichen lang sein!";
    // At 13 characters and with none of the forbidden ones, this name can fail only on its leading
    // #.
    QTest::newRow("direct form") << "#R:1234567M:1"
                                 << "Geben Sie den Namen ohne # am Anfang ein!";
    for (const char* bad : {"a=b", "a;b", "[a", "a]", "a\tb"}) {
        QTest::newRow(bad)
            << QString::fromLatin1(bad)
            << "Der Name der Gruppe darf kein =, ;, [, ] und kein Steuerzeichen enthalten!";
    }
}

void GroupsTest::names() {
    QFETCH(QString, name);
    QFETCH(QString, problem);
    QCOMPARE(GroupNameProblem(name), problem);
}

QTEST_GUILESS_MAIN(GroupsTest)
#include "tst_groups.moc"
