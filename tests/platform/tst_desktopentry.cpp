// SPDX-License-Identifier: GPL-3.0-or-later
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/desktopentry.h"
#include "support/desktopentry.h"

using namespace rufblitz;

class DesktopEntryTest : public QObject {
    Q_OBJECT

  private slots:
    void escaping_data();
    void escaping();
    void readsTheKeysOfItsGroup();
    void fileNames_data();
    void fileNames();
};

void DesktopEntryTest::escaping_data() {
    // What the file must hold, as the Desktop Entry rules give it.
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "/Meier"
                           << R"("/x" "/Meier")"
                           << "/Meier";
    // Exec is escaped twice: quoting puts a backslash before the quote, and the string rule then
    // doubles that backslash. A name only goes through the string rule, which leaves quotes alone.
    QTest::newRow("quote") << "/a\"b"
                           << R"("/x" "/a\\"b")"
                           << "/a\"b";
    QTest::newRow("dollar") << "/$HOME"
                            << R"("/x" "/\\$HOME")"
                            << "/$HOME";
    QTest::newRow("backquote") << "/`id`"
                               << R"("/x" "/\\`id\\`")"
                               << "/`id`";
    // The one backslash becomes two by quoting and four by the string rule in Exec, but only two
    // in the name.
    QTest::newRow("backslash") << "/a\\b"
                               << R"("/x" "/a\\\\b")"
                               << "/a\\\\b";
    // A percent sign starts a field code in Exec and must be doubled there; in a name it has no
    // such meaning.
    QTest::newRow("percent") << "/100%"
                             << R"("/x" "/100%%")"
                             << "/100%";
    QTest::newRow("line breaks and tab") << "/a\nb\r\tc"
                                         << R"("/x" "/a\nb\r\tc")"
                                         << R"(/a\nb\r\tc)";
    // Only blanks at the ends of a name become \s, since a reader drops bare ones there. In Exec
    // the quotes already keep them.
    QTest::newRow("blanks at the ends") << "  a  b "
                                        << R"("/x" "  a  b ")"
                                        << R"(\s\sa  b\s)";
}

void DesktopEntryTest::escaping() {
    QFETCH(QString, argument);
    QFETCH(QString, exec);
    QFETCH(QString, name);
    QCOMPARE(DesktopEntryExec({"/x", argument}), exec);
    QCOMPARE(DesktopEntryString(argument), name);
    // Read back, by our reader and by one written from the rules alone.
    QCOMPARE(UnescapeDesktopEntryString(name), argument);
    QCOMPARE(test::UnescapeDesktopString(name), std::optional<QString>(argument));
    // The optional makes a rejected line fail as well as a wrongly split one.
    QCOMPARE(test::ParseExec(exec), std::optional<QStringList>({"/x", argument}));
}

// Our files are read back by their keys: the group and the service find their own by them.
void DesktopEntryTest::readsTheKeysOfItsGroup() {
    QTemporaryDir dir;
    const QString path = dir.filePath("x.desktop");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Name stands in a comment, in the wanted group and in a later group, and only the middle one
    // may count. Bare blanks around the equals sign are dropped, while \s survives as the one
    // leading blank of the name. The line without a key yields no entry.
    file.write(
        "# Name=comment before the group\n"
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=  \\sRufblitz-  Meier\n"
        "Icon = rufblitz\n"
        "# Exec=a comment\n"
        "Comment=a\\;b\\\\c\\nd\\te\\rf\n"
        "=no key\n"
        "X-Rufblitz-Group=Büro\n"
        "[Desktop Action Neu]\n"
        "Name=another group\n"
        "Exec=/bin/false\n");
    // Closing writes out the buffered text before the reader opens the file by its path.
    file.close();
    const QHash<QString, QString> keys = ReadDesktopEntryKeys(path);
    const QHash<QString, QString> expected{{"Type", "Application"},
                                           {"Name", " Rufblitz-  Meier"},
                                           {"Icon", "rufblitz"},
                                           {"Comment", "a;b\\c\nd\te\rf"},
                                           {"X-Rufblitz-Group", QStringLiteral("Büro")}};
    QCOMPARE(keys, expected);
    QCOMPARE(ReadDesktopEntryKeys(dir.filePath("missing.desktop")), (QHash<QString, QString>{}));
}

void DesktopEntryTest::fileNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("letters, digits, minus") << "Rufblitz-1" << 96 << "Rufblitz-1";
    QTest::newRow("blank") << "Hans Meier" << 96 << "Hans_20Meier";
    // The underscore marks an encoded byte. Left as it is, "a_20" would equal the encoding of "a"
    // followed by a blank.
    QTest::newRow("underscore is encoded too") << "a_20" << 96 << "a_5F20";
    QTest::newRow("umlaut by its UTF-8 bytes") << QStringLiteral("Zubehör") << 96 << "Zubeh_C3_B6r";
    QTest::newRow("no way out of the folder") << "../x" << 96 << "_2E_2E_2Fx";
    QTest::newRow("empty") << "" << 96 << "";
    QTest::newRow("cut at the limit") << "abcdef" << 4 << "abcd";
    // "_5F" needs three characters, but after "ab" only two of the four are left. The piece is
    // dropped whole and the encoding stops there, so the "c" that would fit is not added either.
    // With a limit of five the piece fits exactly.
    QTest::newRow("a piece that does not fit is left out") << "ab_c" << 4 << "ab";
    QTest::newRow("a piece that just fits") << "ab_c" << 5 << "ab_5F";
}

void DesktopEntryTest::fileNames() {
    QFETCH(QString, name);
    QFETCH(int, maxLength);
    QFETCH(QString, encoded);
    QCOMPARE(EncodeForFileName(name, maxLength), encoded);
}

QTEST_GUILESS_MAIN(DesktopEntryTest)
#include "tst_desktopentry.moc"
