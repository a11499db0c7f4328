// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "storage/recipients.h"
#include "support/permissions.h"
#include "support/plantedfile.h"
#include "support/recordbytes.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

// One slot as the program writes it, built by hand so the tests do not trust the encoder.
constexpr auto Slot = RecipientSlotBytes;

// The stored record numbers match the positions: Book(3) is 180 bytes and its second slot, bytes
// 60 to 119, holds "Name2". The phone number is the same throughout, so a mixed-up slot shows in
// the name or the record number.
QByteArray Book(int count) {
    QByteArray bytes;
    for (int i = 1; i <= count; ++i) {
        bytes += Slot("Name" + QByteArray::number(i), "1234567", "", QByteArray::number(i));
    }
    return bytes;
}

}  // namespace

// Qt Test runs the private slots as tests and calls a slot ending in _data first, to fill the
// table for its namesake. The class has no fields, so no test relies on another having run.
class RecipientsTest : public QObject {
    Q_OBJECT

  private slots:
    void encodesFixedRecord_data();
    void encodesFixedRecord();
    void decodesStoredFieldsWithPadding();
    void missingFileStartsEmptyBook();
    void deletedSlotIsReused();
    void deletingLastSlotKeepsLength();
    void markerAnywhereInNameFreesSlot();
    void additionOverwritesPartialTail();
    void recordNumberIsLeftAligned();
    void deleteKeepsNumberAndMessageBytes();
    void changeRewritesOnlyItsSlot();
    void changeWritesPositionAsRecordNumber();
    void slotOutsideBookIsRefused_data();
    void slotOutsideBookIsRefused();
    void fullBookRefusesAddition();
    void pathIsDirectory();
    void parentIsRegularFile();
    void unwritableDirectoryLeavesBook();
    void unreadableBookIsNotReplaced();
    void notARegularFile_data();
    void notARegularFile();
    void largestBookIsRead();
};

void RecipientsTest::encodesFixedRecord_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("recordNumber");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("umlauts as Windows-1252")
        << QString("Müller Äöüß") << "1234567"
        << "12 34"
        << "7" << Slot("M\xFCller \xC4\xF6\xFC\xDF", "1234567", "12 34", "7");
    // The widths are 30, 7, 15 and 6: the 35 letters lose five, the number keeps 1234567, the
    // message its first 15 digits, and the record number 1234567 becomes 123456.
    QTest::newRow("fields cut at width")
        << QString(35, 'N') << "123456789"
        << "1234567890123456789"
        << "1234567" << Slot(QByteArray(30, 'N'), "1234567", "123456789012345", "123456");
    // 58 is 30 + 7 + 15 + 6; the line end brings the record to 60 bytes. Spelled out without Slot,
    // so the padding is checked independently of that helper.
    QTest::newRow("empty fields are blanks") << ""
                                             << ""
                                             << ""
                                             << "" << QByteArray(58, ' ') + "\r\n";
    // ë and € have the codes EB and 80, while the arrow has none and becomes a question mark. That
    // is still one byte, so the fields behind it keep their offsets.
    QTest::newRow("outside the code page") << QString("Zoë €→") << ""
                                           << ""
                                           << "1" << Slot("Zo\xEB \x80?", "", "", "1");
}

void RecipientsTest::encodesFixedRecord() {
    QFETCH(QString, name);
    QFETCH(QString, number);
    QFETCH(QString, message);
    QFETCH(QString, recordNumber);
    QFETCH(QByteArray, bytes);
    // Checks the row itself first: a wrong length here is a mistake in the table, not in the
    // encoder.
    QCOMPARE(bytes.size(), RecipientRecordLength);
    QCOMPARE(EncodeRecipientRecord({name, number, message, recordNumber}), bytes);
}

// The list gives names without padding, together with the slot position, while ReadRecipient
// returns each field at full width with its blanks.
void RecipientsTest::decodesStoredFieldsWithPadding() {
    TempProgramDir dir;
    const QString path = dir.File(RecipientBookFileName);
    dir.Write(RecipientBookFileName,
              Slot("Erster", "1111111", "", "1") + Slot("M\xFCller", "7654321", "  99  ", "2"));

    const QList<RecipientEntry> list = ListRecipients(path);
    QCOMPARE(list, (QList<RecipientEntry>{{"Erster", 1}, {"Müller", 2}}));

    const RecipientRecord r = ReadRecipient(path, 2);
    QCOMPARE(r.Name, QString("Müller").leftJustified(30));
    QCOMPARE(r.Number, QString("7654321"));
    // Leading blanks belong to the message: two blanks, 99 and eleven more blanks make 15
    // characters.
    QCOMPARE(r.Message, QString("  99           "));
    QCOMPARE(r.RecordNumber, QString("2     "));
    QCOMPARE(ReadRecipient(path, 1).Message, QString(15, ' '));
    QCOMPARE(ReadRecipient(path, 3), RecipientRecord{});
    QCOMPARE(ReadRecipient(path, 0), RecipientRecord{});
}

void RecipientsTest::missingFileStartsEmptyBook() {
    TempProgramDir dir;
    const QString path = dir.File(RecipientBookFileName);
    // Merely listing creates the file, with length 0.
    QVERIFY(ListRecipients(path).isEmpty());
    QVERIFY(QFile::exists(path));
    QCOMPARE(QFile(path).size(), 0);

    // Removed again so that AddRecipient has to create the book itself instead of finding the one
    // the listing left.
    QFile::remove(path);
    QCOMPARE(AddRecipient(path, "Müller", "1234567", "0815"), 1);
    QCOMPARE(dir.Read(RecipientBookFileName), Slot("M\xFCller", "1234567", "0815", "1"));
}

void RecipientsTest::deletedSlotIsReused() {
    TempProgramDir dir;
    const QString path = dir.File(RecipientBookFileName);
    QCOMPARE(AddRecipient(path, "Anna", "1111111", ""), 1);
    QCOMPARE(AddRecipient(path, "Bernd", "2222222", ""), 2);
    QCOMPARE(AddRecipient(path, "Carla", "3333333", ""), 3);
    QVERIFY(DeleteRecipient(path, 2));
    QCOMPARE(ListRecipients(path), (QList<RecipientEntry>{{"Anna", 1}, {"Carla", 3}}));
    // Deletion puts five @ signs and blanks in the name field and leaves the slot in place, so
    // later slots keep their numbers: Carla is still 3.
    QCOMPARE(dir.Read(RecipientBookFileName).mid(60, 60), Slot("@@@@@", "2222222", "", "2"));

    // A free slot is taken before the book grows: Dora lands in 2 and the size stays 3 * 60 = 180.
    // With none left, Emil is appended as 4 and the size becomes 240.
    QCOMPARE(AddRecipient(path, "Dora", "4444444", "12"), 2);
    QCOMPARE(QFile(path).size(), 180);
    QCOMPARE(dir.Read(RecipientBookFileName).mid(60, 60), Slot("Dora", "4444444", "12", "2"));
    QCOMPARE(AddRecipient(path, "Emil", "5555555", ""), 4);
    QCOMPARE(QFile(path).size(), 240);
}

void RecipientsTest::deletingLastSlotKeepsLength() {
    TempProgramDir dir;
    const QString path = dir.File(RecipientBookFileName);
    dir.Write(RecipientBookFileName, Book(3));
    QVERIFY(DeleteRecipient(path, 3));
    // The file is not shortened even when the freed slot is at its end, so the next addition gets
    // 3 again.
    QCOMPARE(QFile(path).size(), 180);
    QCOMPARE(ListRecipients(path).size(), 2);
    QCOMPARE(AddRecipient(path, "Neu", "1234567", ""), 3);
}

void RecipientsTest::markerAnywhereInNameFreesSlot() {
    TempProgramDir dir;
    const QString path = dir.File(RecipientBookFileName);
    // Five @ signs in a row free a slot wherever they stand in the name, while four are an
    // ordinary name. So slot 2 is left out of the list and is the one the addition fills.
    dir.Write(RecipientBookFileName, Slot("Anna", "1111111", "", "1") +
                                         Slot("Max@@@@@Moritz", "2222222", "", "2") +
                                         Slot("@@@@", "3333333", "", "3"));
    QCOMPARE(ListRecipients(path), (QList<RecipientEntry>{{"Anna", 1}, {"@@@@", 3}}));
    QCOMPARE(AddRecipient(path, "Neu", "9999999", ""), 2);
    QCOMPARE(ListRecipients(path).size(), 3);
}

void RecipientsTest::additionOverwritesPartialTail() {
    TempProgramDir dir;
    const QString path = dir.File(RecipientBookFileName);
    const QByteArray whole = Book(2);
    // The ten extra bytes make no whole slot: 130 / 60 gives two. The addition therefore starts at
    // byte 120, over the fragment; starting after it would put the new slot off the 60-byte grid.
    dir.Write(RecipientBookFileName, whole + "Teilstueck");
    QCOMPARE(ListRecipients(path).size(), 2);
    QCOMPARE(ReadRecipient(path, 3), RecipientRecord{});
    QCOMPARE(AddRecipient(path, "Neu", "1234567", ""), 3);
    QCOMPARE(dir.Read(RecipientBookFileName), whole + Slot("Neu", "1234567", "", "3"));
}

void RecipientsTest::recordNumberIsLeftAligned() {
    TempProgramDir dir;
    const QString path = dir.File(RecipientBookFileName);
    dir.Write(RecipientBookFileName, Book(6));
    QCOMPARE(AddRecipient(path, "Sieben", "7777777", ""), 7);
    // The record number begins 30 + 7 + 15 = 52 bytes into its slot, here at 6 * 60 + 52 = 412.
    // The eight bytes are the six-wide field and the line end.
    QCOMPARE(dir.Read(RecipientBookFileName).mid(6 * 60 + 52, 8), QByteArray("7     \r\n"));
    QCOMPARE(ReadRecipient(path, 7).RecordNumber, QString("7     "));

    dir.Write(RecipientBookFileName, Book(122));
    QCOMPARE(AddRecipient(path, "Hundert", "1231231", ""), 123);
    QCOMPARE(dir.Read(RecipientBookFileName).mid(122 * 60 + 52, 8), QByteArray("123   \r\n"));
}

void RecipientsTest::deleteKeepsNumberAndMessageBytes() {
    TempProgramDir dir;
    const QString path = dir.File(RecipientBookFileName);
    // Bytes Windows leaves unassigned must survive the round trip through the text fields.
    const QByteArray slot = Slot("Alt", "\x81\x8D\x8F\x90\x9D\xFF\x80", "\xA0\x00\x7F", "1");
    dir.Write(RecipientBookFileName, slot);
    QVERIFY(DeleteRecipient(path, 1));
    QByteArray expected = slot;
    expected.replace(0, 30, QByteArray("@@@@@").leftJustified(30));
    QCOMPARE(dir.Read(RecipientBookFileName), expected);
}

void RecipientsTest::changeRewritesOnlyItsSlot() {
    TempProgramDir dir;
    const QString path = dir.File(RecipientBookFileName);
    // Unlike an addition, a change must leave the partial tail alone: slot 2 covers bytes 60 to
    // 119 and nothing else may differ.
    const QByteArray old = Book(3) + "Rest";
    dir.Write(RecipientBookFileName, old);
    QVERIFY(ChangeRecipient(path, 2, "Weiß", "7654321", "(0) 12-3"));
    QByteArray expected = old;
    expected.replace(60, 60, Slot("Wei\xDF", "7654321", "(0) 12-3", "2"));
    QCOMPARE(dir.Read(RecipientBookFileName), expected);
}

void RecipientsTest::changeWritesPositionAsRecordNumber() {
    TempProgramDir dir;
    const QString path = dir.File(RecipientBookFileName);
    // Hand-made: the stored numbers disagree with the positions.
    dir.Write(RecipientBookFileName,
              Slot("Anna", "1111111", "", "9") + Slot("Bernd", "2222222", "", "x"));
    // Both calls renumber the slot they write, so 9 becomes 1 and x becomes 2. A slot is found by
    // its position, never by the stored number.
    QVERIFY(ChangeRecipient(path, 1, "Anna", "1111112", ""));
    QVERIFY(DeleteRecipient(path, 2));
    QCOMPARE(dir.Read(RecipientBookFileName),
             Slot("Anna", "1111112", "", "1") + Slot("@@@@@", "2222222", "", "2"));
}

void RecipientsTest::slotOutsideBookIsRefused_data() {
    QTest::addColumn<int>("slot");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -1;
    // The book is 124 bytes long, so slot 3 would begin at 120 with just four of its bytes
    // present.
    QTest::newRow("the partial tail") << 3;
    QTest::newRow("far beyond") << 40000;
}

void RecipientsTest::slotOutsideBookIsRefused() {
    QFETCH(int, slot);
    TempProgramDir dir;
    const QString path = dir.File(RecipientBookFileName);
    const QByteArray old = Book(2) + "Teil";
    dir.Write(RecipientBookFileName, old);
    QVERIFY(!ChangeRecipient(path, slot, "X", "1234567", ""));
    QVERIFY(!DeleteRecipient(path, slot));
    QCOMPARE(dir.Read(RecipientBookFileName), old);

    // Listing and adding create a missing book, but changing and deleting have no slot to work on
    // and must not leave an empty file behind.
    const QString missing = dir.File("FEHLT.RBX");
    QVERIFY(!ChangeRecipient(missing, 1, "X", "1234567", ""));
    QVERIFY(!DeleteRecipient(missing, 1));
    QVERIFY(!QFile::exists(missing));
}

void RecipientsTest::fullBookRefusesAddition() {
    TempProgramDir dir;
    const QString path = dir.File(RecipientBookFileName);
    QByteArray full = Book(MaxRecipientSlots);
    dir.Write(RecipientBookFileName, full);
    // 0 means refused, since real slots begin at 1.
    QCOMPARE(AddRecipient(path, "Zuviel", "1234567", ""), 0);
    QCOMPARE(dir.Read(RecipientBookFileName), full);

    // The last slot is still reachable and, once free, reused.
    QVERIFY(DeleteRecipient(path, MaxRecipientSlots));
    QCOMPARE(AddRecipient(path, "Letzter", "1234567", ""), MaxRecipientSlots);
    QCOMPARE(ListRecipients(path).size(), MaxRecipientSlots);
}

void RecipientsTest::pathIsDirectory() {
    TempProgramDir dir;
    const QString path = dir.File(RecipientBookFileName);
    QVERIFY(QDir(dir.Path()).mkdir(RecipientBookFileName));
    QVERIFY(ListRecipients(path).isEmpty());
    QCOMPARE(ReadRecipient(path, 1), RecipientRecord{});
    QCOMPARE(AddRecipient(path, "X", "1234567", ""), 0);
    QVERIFY(!ChangeRecipient(path, 1, "X", "1234567", ""));
    QVERIFY(!DeleteRecipient(path, 1));
    QVERIFY(QFileInfo(path).isDir());
}

void RecipientsTest::parentIsRegularFile() {
    TempProgramDir dir;
    dir.Write("datei", "kein Ordner");
    const QString path = dir.File("datei/" + RecipientBookFileName);
    // The path leads through a file, so the book cannot be created; the file in the way must keep
    // its text.
    QVERIFY(ListRecipients(path).isEmpty());
    QCOMPARE(AddRecipient(path, "X", "1234567", ""), 0);
    QCOMPARE(dir.Read("datei"), QByteArray("kein Ordner"));
}

void RecipientsTest::unwritableDirectoryLeavesBook() {
    UnprivilegedDir dir;
    QVERIFY(dir.IsValid());
    const QString path = dir.File(RecipientBookFileName);
    QVERIFY(dir.Write(RecipientBookFileName, Book(2)));
    // Frees slot 1 so that the addition below is one that would reuse a slot, and the listing has
    // to skip it and give only Name2 at 2.
    QVERIFY(DeleteRecipient(path, 1));
    const QByteArray before = dir.Read(RecipientBookFileName);
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
    // Mode 0500 allows entries to be looked up but not created, renamed or removed. The book stays
    // readable, so listing must still work while every change is refused.
    QVERIFY(::chmod(QFile::encodeName(dir.Path()).constData(), 0500) == 0);
    // QVERIFY returns without a value, which a lambda returning a string cannot do, so faults are
    // collected as text and compared afterwards.
    const QString faults = CheckWithoutPrivileges([&] {
        QStringList f;
        // Checks the setup: in a directory that is still writable, the refusals expected below
        // would not be put to the test.
        if (::access(QFile::encodeName(dir.Path()).constData(), W_OK) == 0) {
            f << "the directory is writable all the same";
        }
        if (AddRecipient(path, "X", "1234567", "") != 0) {
            f << "added";
        }
        if (ChangeRecipient(path, 2, "X", "1234567", "")) {
            f << "changed";
        }
        if (DeleteRecipient(path, 2)) {
            f << "deleted";
        }
        if (ListRecipients(path) != QList<RecipientEntry>{{"Name2", 2}}) {
            f << "not listed";
        }
        return f.join(", ");
    });
    // Restored before the comparisons, because a failing QCOMPARE leaves the function at once and
    // the directory would stay closed to writing.
    QVERIFY(::chmod(QFile::encodeName(dir.Path()).constData(), 0700) == 0);
    QCOMPARE(faults, QString());
    QCOMPARE(dir.Read(RecipientBookFileName), before);
    // Hidden files are included so that a leftover temporary file with a leading dot is noticed
    // too.
    QCOMPARE(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{RecipientBookFileName});
}

void RecipientsTest::unreadableBookIsNotReplaced() {
    UnprivilegedDir dir;
    QVERIFY(dir.IsValid());
    const QString path = dir.File(RecipientBookFileName);
    const QByteArray old = Book(2);
    QVERIFY(dir.Write(RecipientBookFileName, old));
    // Mode 0200 permits writing but not reading. Code that took an unreadable book for an empty
    // one could then overwrite its slots.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0200) == 0);
    const QString faults = CheckWithoutPrivileges([&] {
        QStringList f;
        if (QFile(path).open(QIODevice::ReadOnly)) {
            f << "the file is readable all the same";
        }
        if (!ListRecipients(path).isEmpty()) {
            f << "listed";
        }
        if (AddRecipient(path, "X", "1234567", "") != 0) {
            f << "added";
        }
        if (ChangeRecipient(path, 1, "X", "1234567", "")) {
            f << "changed";
        }
        if (DeleteRecipient(path, 1)) {
            f << "deleted";
        }
        return f.join(", ");
    });
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
    QCOMPARE(faults, QString());
    QCOMPARE(dir.Read(RecipientBookFileName), old);
    QCOMPARE(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{RecipientBookFileName});
}

// Only a regular file is a book: a FIFO would block the reader, /dev/zero never ends, and a file
// the link leads nowhere or one far larger than any book is none the program wrote. Each reads as
// an empty book, every change fails, and it stays as it is.
void RecipientsTest::notARegularFile_data() {
    PlantedFile::AddRows("over 4 MiB");
}

void RecipientsTest::notARegularFile() {
    QFETCH(QString, kind);
    TempProgramDir dir;
    const QString path = dir.File(RecipientBookFileName);
    // Slots first, so that a reader that ignored the bound would list them.
    const QByteArray large = Book(3) + QByteArray(4 * 1024 * 1024 + 1 - 3 * 60, ' ');
    PlantedFile planted;
    QVERIFY(planted.Plant(dir, RecipientBookFileName, kind, large));

    QVERIFY(ListRecipients(path).isEmpty());
    QCOMPARE(ReadRecipient(path, 1), RecipientRecord{});
    QCOMPARE(AddRecipient(path, "X", "1234567", ""), 0);
    QVERIFY(!ChangeRecipient(path, 1, "X", "1234567", ""));
    QVERIFY(!DeleteRecipient(path, 1));
    QVERIFY2(planted.Changes().isEmpty(), qPrintable(planted.Changes()));
}

// A book of exactly 4 MiB is still read: a full book of 32767 slots and what follows it.
void RecipientsTest::largestBookIsRead() {
    TempProgramDir dir;
    const QString path = dir.File(RecipientBookFileName);
    QByteArray bytes = Book(MaxRecipientSlots);
    // The slots take 32767 * 60 = 1966020 bytes and the filler the other 2228284. That is room for
    // over 37000 more slots, so the list size shows that nothing beyond the last slot number is
    // counted.
    bytes += QByteArray(4 * 1024 * 1024 - bytes.size(), 'x');
    dir.Write(RecipientBookFileName, bytes);
    QCOMPARE(ListRecipients(path).size(), MaxRecipientSlots);
    QVERIFY(DeleteRecipient(path, MaxRecipientSlots));
    // The last slot begins at 32766 * 60 = 1965960. Only its name may change, and the filler
    // behind it has to survive the deletion.
    bytes.replace((MaxRecipientSlots - 1) * 60, 30, QByteArray("@@@@@").leftJustified(30));
    QCOMPARE(dir.Read(RecipientBookFileName), bytes);
}

QTEST_GUILESS_MAIN(RecipientsTest)
#include "tst_recipients.moc"
