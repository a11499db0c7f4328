// SPDX-License-Identifier: GPL-3.0-or-later
// EMPFANG.RBX from the input, then adds, changes, deletes and reads driven by the input. After
// every step the file must hold exactly what a byte-level model of the book predicts.
//
// Input: [head][operations...][file bytes]
// head: bits 0-3 the number of operations (0-15), bit 7 no file at the start.
// operation: kind (bits 0-1: add, change, delete, read; bits 2-3 how the slot is chosen; bit 4
// '?' in the texts stands for a character the code page lacks), slot (2 bytes LE), and for add
// and change three texts (name, number, message), each a length byte and its bytes.

#include <QList>
#include <QString>
#include <climits>

#include "fuzzsupport.h"
#include "platform/cp1252.h"
#include "storage/recipients.h"

using namespace rufblitz;
using namespace rufblitz::fuzz;

namespace {

constexpr qsizetype Record = 60;

// The book as the model sees it: the bytes on disk, or no file.
struct Book {
    bool exists = false;
    QByteArray bytes;

    int Slots() const { return int(std::min<qsizetype>(bytes.size() / Record, 32767)); }
    QByteArray Slot(int slot) const { return bytes.mid(qsizetype(slot - 1) * Record, Record); }
    bool Free(int slot) const { return Slot(slot).left(30).contains("@@@@@"); }
};

QByteArray Padded(QByteArray bytes, qsizetype width) {
    bytes.truncate(width);
    return bytes + QByteArray(width - bytes.size(), ' ');
}

QByteArray RecordBytes(const QByteArray& name, const QByteArray& number, const QByteArray& message,
                       int slot) {
    return Padded(name, 30) + Padded(number, 7) + Padded(message, 15) +
           Padded(QByteArray::number(slot), 6) + "\r\n";
}

QByteArray WithRecord(QByteArray bytes, int slot, const QByteArray& record) {
    const qsizetype at = qsizetype(slot - 1) * Record;
    bytes.replace(at, std::min(bytes.size(), at + Record) - at, record);
    return bytes;
}

QList<RecipientEntry> ModelList(const Book& book) {
    QList<RecipientEntry> out;
    for (int slot = 1; slot <= book.Slots(); ++slot) {
        if (!book.Free(slot)) {
            QByteArray name = book.Slot(slot).left(30);
            while (name.endsWith(' ')) {
                name.chop(1);
            }
            out.append({DecodeCp1252(name), slot});
        }
    }
    return out;
}

RecipientRecord ModelRead(const Book& book, int slot) {
    if (slot < 1 || slot > book.Slots()) {
        return {};
    }
    const QByteArray r = book.Slot(slot);
    return {DecodeCp1252(r.mid(0, 30)), DecodeCp1252(r.mid(30, 7)), DecodeCp1252(r.mid(37, 15)),
            DecodeCp1252(r.mid(52, 6))};
}

void CheckFile(const QString& path, const Book& book, const char* after) {
    FUZZ_CHECK(Exists(path) == book.exists, QStringLiteral("existence after %1").arg(after));
    const QByteArray disk = ReadBytes(path);
    FUZZ_CHECK(disk == book.bytes,
               QStringLiteral("after %1: %2").arg(after, FirstDifference(disk, book.bytes)));
}

void CheckList(const QString& path, Book& book) {
    const QList<RecipientEntry> got = ListRecipients(path);
    book.exists = true;  // listing creates a missing book, empty
    const QList<RecipientEntry> want = ModelList(book);
    FUZZ_CHECK(got == want,
               QStringLiteral("%1 entries listed, %2 expected").arg(got.size()).arg(want.size()));
    for (const RecipientEntry& e : got) {
        FUZZ_CHECK(!book.Free(e.Slot), QString::number(e.Slot));
        const RecipientRecord r = ReadRecipient(path, e.Slot);
        FUZZ_CHECK(r == ModelRead(book, e.Slot), QString::number(e.Slot));
        FUZZ_CHECK(r.Name.startsWith(e.Name), QString::number(e.Slot));
    }
    CheckFile(path, book, "listing");
}

// A text of the input, as the caller passes it and as it must land on disk.
struct Text {
    QString value;
    QByteArray stored;
};

Text ReadText(Reader& in, bool foreign) {
    const QByteArray raw = in.Bytes(in.Byte());
    QString value = DecodeCp1252(raw);
    if (foreign) {
        value.replace(QLatin1Char('?'), QChar(0x3a9));  // no such letter in the code page
    }
    return {value, raw};
}

int ChooseSlot(const Book& book, int mode, unsigned word) {
    switch (mode) {
        case 0: {
            const QList<RecipientEntry> listed = ModelList(book);
            return listed.isEmpty() ? 1 : listed[int(word % listed.size())].Slot;
        }
        case 1:
            return 1 + int(word % unsigned(std::max(book.Slots(), 1)));
        case 2:
            return int(qint16(word));
        default: {
            const int n = book.Slots();
            const int choices[] = {0, n, n + 1, -1, 32767, 32768, INT_MIN, INT_MAX};
            return choices[word % 8];
        }
    }
}

// The slot's stored number is its position, and every other slot kept its bytes.
void CheckWrittenSlot(const QByteArray& before, const QByteArray& after, int slot) {
    const qsizetype at = qsizetype(slot - 1) * Record;
    FUZZ_CHECK(after.mid(at + 52, 6).trimmed() == QByteArray::number(slot), QString::number(slot));
    FUZZ_CHECK(after.mid(at + 58, 2) == "\r\n", QString::number(slot));
    FUZZ_CHECK(after.left(at) == before.left(at), QString::number(slot));
    FUZZ_CHECK(after.mid(at + Record) == before.mid(at + Record), QString::number(slot));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in(data, size);
    const uint8_t head = in.Byte();
    struct Op {
        uint8_t kind;
        unsigned word;
        Text name, number, message;
    };
    QList<Op> ops;
    for (int i = 0; i < (head & 15); ++i) {
        Op op{in.Byte(), in.Word(), {}, {}, {}};
        if ((op.kind & 3) < 2) {
            const bool foreign = op.kind & 16;
            op.name = ReadText(in, foreign);
            op.number = ReadText(in, foreign);
            op.message = ReadText(in, foreign);
        }
        ops.append(op);
    }

    const QString path = WorkFile(RecipientBookFileName);
    Book book;
    if (head & 0x80) {
        Remove(path);
    } else {
        book = {true, in.Rest()};
        WriteBytes(path, book.bytes);
        CheckList(path, book);
    }

    for (const Op& op : ops) {
        const int slot = ChooseSlot(book, (op.kind >> 2) & 3, op.word);
        const QByteArray before = book.bytes;
        const int n = book.Slots();
        const bool inBook = slot >= 1 && slot <= n;
        switch (op.kind & 3) {
            case 0: {
                int want = 1;
                while (want <= n && !book.Free(want)) {
                    ++want;
                }
                const int got =
                    AddRecipient(path, op.name.value, op.number.value, op.message.value);
                if (want > MaxRecipientSlots) {
                    FUZZ_CHECK(got == 0, QString::number(got));  // full: nothing written
                    CheckFile(path, book, "add to a full book");
                    break;
                }
                FUZZ_CHECK(got == want,
                           QStringLiteral("added at %1, expected %2").arg(got).arg(want));
                book.exists = true;
                book.bytes = WithRecord(
                    book.bytes, want,
                    RecordBytes(op.name.stored, op.number.stored, op.message.stored, want));
                CheckFile(path, book, "add");
                CheckWrittenSlot(before, book.bytes, want);
                if (want == n + 1) {
                    FUZZ_CHECK(book.bytes.size() == qsizetype(want) * Record,
                               QString::number(book.bytes.size()));
                } else {
                    FUZZ_CHECK(book.bytes.size() == before.size(), QString::number(want));
                }
                break;
            }
            case 1: {
                const bool ok =
                    ChangeRecipient(path, slot, op.name.value, op.number.value, op.message.value);
                FUZZ_CHECK(ok == inBook, QString::number(slot));
                if (ok) {
                    book.bytes = WithRecord(
                        book.bytes, slot,
                        RecordBytes(op.name.stored, op.number.stored, op.message.stored, slot));
                    CheckWrittenSlot(before, book.bytes, slot);
                }
                CheckFile(path, book, "change");
                break;
            }
            case 2: {
                const bool ok = DeleteRecipient(path, slot);
                FUZZ_CHECK(ok == inBook, QString::number(slot));
                if (ok) {
                    // Number and message stay as they were; only the name becomes the marker.
                    const QByteArray old = book.Slot(slot);
                    book.bytes = WithRecord(book.bytes, slot,
                                            Padded("@@@@@", 30) + old.mid(30, 22) +
                                                Padded(QByteArray::number(slot), 6) + "\r\n");
                    CheckWrittenSlot(before, book.bytes, slot);
                    FUZZ_CHECK(book.Free(slot), QString::number(slot));
                }
                CheckFile(path, book, "delete");
                break;
            }
            default: {
                const RecipientRecord r = ReadRecipient(path, slot);
                book.exists = true;  // reading creates a missing book, empty
                FUZZ_CHECK(r == ModelRead(book, slot), QString::number(slot));
                CheckFile(path, book, "read");
                break;
            }
        }
    }
    CheckList(path, book);
    return 0;
}
