// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include "platform/profile.h"
#include "support/foreignuser.h"
#include "support/permissions.h"
#include "support/plantedfile.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

class ProfileTest : public QObject {
    Q_OBJECT

  private slots:
    void read_data();
    void read();
    void readMissingFileOrDirectory();
    void write_data();
    void write();
    void writeThenReadLongValue();
    void writeTwiceIntoCrOnlyFile();
    void writeFailureLeavesFileAsItWas();
    void notARegularFile_data();
    void notARegularFile();
    void sizeBound();
    void otherUsersLinkIsNotWrittenThrough_data();
    void otherUsersLinkIsNotWrittenThrough();
    void readSection_data();
    void readSection();
    void writeSection_data();
    void writeSection();
};

// Each row is one file and one lookup in it. Section and key are given as the caller would spell
// them, which may differ from the file.
void ProfileTest::read_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("defaultValue");
    QTest::addColumn<QString>("expected");

    // This text occurs in none of the files below, so a row expecting it proves that the default
    // came back and not something read.
    const QString d = "DEF";
    QTest::newRow("plain") << QByteArray("[Modem]\r\nPort=3\r\n") << "Modem"
                           << "Port" << d << "3";
    // Both names differ from the file in case, the section and the key, so either comparison being
    // exact would yield the default.
    QTest::newRow("names without case") << QByteArray("[MODEM]\r\nbaudRATE=9600\r\n") << "modem"
                                        << "BaudRate" << d << "9600";
    // Blanks and tabs go in four places: around the brackets, between bracket and name, around the
    // key and around the value.
    QTest::newRow("blanks around everything")
        << QByteArray(" \t[ Modem \t]  \r\n \tPort \t=  3 \t\r\n") << "Modem"
        << "Port" << d << "3";
    QTest::newRow("blanks inside kept")
        << QByteArray("[Modem]\r\nInitstring= AT DT \r\n") << "Modem"
        << "Initstring" << d << "AT DT";
    // Trimming comes before the quotes are taken off, so blanks inside the quotes survive. Quoting
    // is thus the way to keep blanks at the ends of a value.
    QTest::newRow("double quotes removed")
        << QByteArray("[Modem]\r\nInitstring=\" ATDT \"\r\n") << "Modem"
        << "Initstring" << d << " ATDT ";
    QTest::newRow("single quotes removed")
        << QByteArray("[Modem]\r\nInitstring='ATDT'\r\n") << "Modem"
        << "Initstring" << d << "ATDT";
    // Only the outer double quotes go. Removing pairs in a loop would also strip the single quotes
    // that belong to the value.
    QTest::newRow("only one pair of quotes")
        << QByteArray("[Modem]\r\nInitstring=\"'ATDT'\"\r\n") << "Modem"
        << "Initstring" << d << "'ATDT'";
    // The first and last character must be the same kind of quote to count as a pair.
    QTest::newRow("unmatched quotes stay")
        << QByteArray("[Modem]\r\nInitstring=\"ATDT'\r\n") << "Modem"
        << "Initstring" << d << "\"ATDT'";
    // A single character is first and last at once. Without a check for at least two characters it
    // would be taken for a pair.
    QTest::newRow("lone quote stays") << QByteArray("[Modem]\r\nInitstring=\"\r\n") << "Modem"
                                      << "Initstring" << d << "\"";
    QTest::newRow("empty quotes give empty")
        << QByteArray("[Modem]\r\nInitstring=\"\"\r\n") << "Modem"
        << "Initstring" << d << "";
    // The search ends with the first matching section: Port=4 stands in a second one of the same
    // name and is not found, hence the default.
    QTest::newRow("first section wins")
        << QByteArray("[Modem]\r\nBaudrate=1200\r\n[modem]\r\nPort=4\r\n") << "Modem"
        << "Port" << d << d;
    QTest::newRow("first key wins") << QByteArray("[Modem]\r\nPort=1\r\nPORT=2\r\n") << "Modem"
                                    << "Port" << d << "1";
    QTest::newRow("line without equals is no value") << QByteArray("[Modem]\r\nPort\r\n") << "Modem"
                                                     << "Port" << d << d;
    // A key that is present with nothing after the equals sign gives an empty string. The default
    // is only for a key that is not there.
    QTest::newRow("empty value is not the default")
        << QByteArray("[Modem]\r\nBaudrate=\r\n") << "Modem"
        << "Baudrate" << d << "";
    QTest::newRow("blank value is empty") << QByteArray("[Modem]\r\nBaudrate= \t \r\n") << "Modem"
                                          << "Baudrate" << d << "";
    QTest::newRow("missing key") << QByteArray("[Modem]\r\nPort=3\r\n") << "Modem"
                                 << "Baudrate" << d << d;
    QTest::newRow("missing section") << QByteArray("[Modem]\r\nPort=3\r\n") << "SCALL"
                                     << "Port" << d << d;
    QTest::newRow("key of another section")
        << QByteArray("[SCALL]\r\nPort=5\r\n[Modem]\r\nBaudrate=1200\r\n") << "Modem"
        << "Port" << d << d;
    // Lines above the first header belong to no section, so they cannot be reached by any section
    // name used here.
    QTest::newRow("key before any section") << QByteArray("Port=5\r\n[Modem]\r\n") << "Modem"
                                            << "Port" << d << d;
    // The whole name up to the equals sign is compared. Ports stands first on purpose, as a prefix
    // match would return 5.
    QTest::newRow("key name is not a prefix")
        << QByteArray("[Modem]\r\nPorts=5\r\nPort=6\r\n") << "Modem"
        << "Port" << d << "6";
    // Without the closing bracket the line opens nothing, so Port=5 below it counts as standing
    // before any section.
    QTest::newRow("section without bracket is no section")
        << QByteArray("[Modem\r\nPort=5\r\n") << "Modem"
        << "Port" << d << d;
    // The line is split at its first equals sign: ATS0=1 stays whole, where a split at the last
    // would give just 1.
    QTest::newRow("equals sign in value")
        << QByteArray("[Modem]\r\nInitstring=ATS0=1\r\n") << "Modem"
        << "Initstring" << d << "ATS0=1";
    QTest::newRow("key with full stop") << QByteArray("[User]\r\nSCALLNr.=7654321\r\n") << "User"
                                        << "SCALLNr." << d << "7654321";
    QTest::newRow("LF line ends") << QByteArray("[Modem]\nPort=3\nBaudrate=9600\n") << "Modem"
                                  << "Baudrate" << d << "9600";
    // The last line counts even when the file stops right after it.
    QTest::newRow("no final line end") << QByteArray("[Modem]\r\nPort=3") << "Modem"
                                       << "Port" << d << "3";
    // Byte FC is ü and byte 80 is the euro sign. The second tells Windows-1252 from Latin-1, where
    // 80 is a control character.
    QTest::newRow("Windows-1252") << QByteArray("[User]\r\nName=M\xfcller \x80\r\n") << "User"
                                  << "Name" << d << QString::fromUtf8("Müller €");
    // Of 300 characters in the file the reader hands out the first 254.
    QTest::newRow("value cut to 254")
        << QByteArray("[Modem]\r\nInitstring=" + QByteArray(300, 'x') + "\r\n") << "Modem"
        << "Initstring" << d << QString(254, 'x');
    // With its quotes the value is 256 characters long. Cutting to 254 first would lose the
    // closing quote and leave the opening one in the result, so the quotes must go before the cut.
    QTest::newRow("cut after quotes are removed")
        << QByteArray("[Modem]\r\nInitstring=\"" + QByteArray(254, 'x') + "\"\r\n") << "Modem"
        << "Initstring" << d << QString(254, 'x');
    QTest::newRow("empty file") << QByteArray() << "Modem"
                                << "Port" << d << d;

    // Line ends: CR LF, LF and a lone CR each end a line.
    QTest::newRow("CR-only file, first key")
        << QByteArray("[Modem]\rPort=3\rBaudrate=9600\r") << "Modem"
        << "Port" << d << "3";
    QTest::newRow("CR-only file, last key without end")
        << QByteArray("[Modem]\rPort=3\r[SCALL]\rRufnummer=0169") << "SCALL"
        << "Rufnummer" << d << "0169";
    QTest::newRow("CR-only file, key of another section")
        << QByteArray("[Modem]\rPort=3\r[SCALL]\rBaudrate=9600\r") << "Modem"
        << "Baudrate" << d << d;
    // This row and the next ask the same bytes for both keys. If the lone CR did not end a line,
    // Port would swallow the text of Baudrate and Baudrate would be missing.
    QTest::newRow("lone CR inside a CR LF file, before it")
        << QByteArray("[Modem]\r\nPort=3\rBaudrate=9600\r\n") << "Modem"
        << "Port" << d << "3";
    QTest::newRow("lone CR inside a CR LF file, after it")
        << QByteArray("[Modem]\r\nPort=3\rBaudrate=9600\r\n") << "Modem"
        << "Baudrate" << d << "9600";
    QTest::newRow("mixed line ends")
        << QByteArray("[Modem]\nPort=3\r\n[SCALL]\rRufnummer=0169\nUmbNummer=0170\r\n") << "SCALL"
        << "UmbNummer" << d << "0170";
    // The first CR ends the header line and the CR LF after it ends an empty one, which must not
    // close the section.
    QTest::newRow("CR CR LF is an empty line between")
        << QByteArray("[Modem]\r\r\nPort=3\r\r\n") << "Modem"
        << "Port" << d << "3";
    QTest::newRow("LF CR is two line ends") << QByteArray("[Modem]\n\rPort=3\n\r") << "Modem"
                                            << "Port" << d << "3";

    // A UTF-8 byte-order mark at the very start is no part of the first line.
    QTest::newRow("BOM before the first section")
        << QByteArray("\xEF\xBB\xBF[Modem]\r\nPort=3\r\n") << "Modem"
        << "Port" << d << "3";
    QTest::newRow("BOM in a CR-only file") << QByteArray("\xEF\xBB\xBF[Modem]\rPort=3\r") << "Modem"
                                           << "Port" << d << "3";
    // The mark does not switch the decoding to UTF-8: FC is still read as ü, though it would be
    // invalid there.
    QTest::newRow("BOM, the text still Windows-1252")
        << QByteArray("\xEF\xBB\xBF[User]\r\nName=M\xfcller\r\n") << "User"
        << "Name" << d << QString::fromUtf8("Müller");
    // On a later line the three bytes become part of the key name, so that key is no longer Port.
    QTest::newRow("BOM elsewhere is text")
        << QByteArray("[Modem]\r\n\xEF\xBB\xBFPort=3\r\n") << "Modem"
        << "Port" << d << d;
    // The second mark stays in front of the bracket, so the line is no header and Port=3 belongs
    // to no section.
    QTest::newRow("only one BOM skipped")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[Modem]\r\nPort=3\r\n") << "Modem"
        << "Port" << d << d;
}

void ProfileTest::read() {
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, defaultValue);
    QFETCH(QString, expected);
    TempProgramDir dir;
    dir.Write("Rufblitz.INI", content);
    QCOMPARE(ReadIniValue(dir.File("Rufblitz.INI"), section, key, defaultValue), expected);
}

// A file that is missing and a directory standing at its path both lead to the default, with no
// error shown to the caller of the read.
void ProfileTest::readMissingFileOrDirectory() {
    TempProgramDir dir;
    QCOMPARE(ReadIniValue(dir.File("Rufblitz.INI"), "Modem", "Port", "2"), QString("2"));
    QVERIFY(QDir(dir.Path()).mkdir("Rufblitz.INI"));
    QCOMPARE(ReadIniValue(dir.File("Rufblitz.INI"), "Modem", "Port", "2"), QString("2"));
    // Writing over a directory fails and leaves it alone.
    QVERIFY(!WriteIniValue(dir.File("Rufblitz.INI"), "Modem", "Port", "3"));
    QVERIFY(QFileInfo(dir.File("Rufblitz.INI")).isDir());
}

// The column exists tells a missing file from an empty one, since the content before is an empty
// array in both cases.
void ProfileTest::write_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    // Every byte the code page knows, a NUL and the unassigned ones among them.
    QByteArray raw = "[User]\r\nName=";
    // Starts at 1 because the NUL is added after the loop. CR and LF are left out as they would
    // end the line in the middle.
    for (int b = 1; b < 256; ++b) {
        if (b != '\r' && b != '\n') {
            raw += char(b);
        }
    }
    // The NUL comes from a sized array because appending a plain string literal stops at a NUL.
    // The x behind it shows that the text is not cut there either.
    raw += QByteArray(1, '\0') + "x\r\n";

    QTest::newRow("creates the file") << false << QByteArray() << "Modem"
                                      << "Port"
                                      << "3" << QByteArray("[Modem]\r\nPort=3\r\n");
    QTest::newRow("empty file") << true << QByteArray() << "Modem"
                                << "Port"
                                << "3" << QByteArray("[Modem]\r\nPort=3\r\n");
    // The new line goes right below Port=3 and not below the empty line, so the gap before the
    // next section stays where it was.
    QTest::newRow("appends key after last filled line of its section")
        << true << QByteArray("[Modem]\r\nPort=3\r\n\r\n[SCALL]\r\nRufnummer=01681\r\n") << "modem"
        << "Baudrate"
        << "2400"
        << QByteArray("[Modem]\r\nPort=3\r\nBaudrate=2400\r\n\r\n[SCALL]\r\nRufnummer=01681\r\n");
    // With no filled line in the section, the header itself is the line to append after.
    QTest::newRow("key into empty section") << true << QByteArray("[Modem]\r\n\r\n\r\n") << "Modem"
                                            << "Port"
                                            << "3" << QByteArray("[Modem]\r\nPort=3\r\n\r\n\r\n");
    QTest::newRow("new section at the end")
        << true << QByteArray("[Modem]\r\nPort=3\r\n") << "SCALL"
        << "Rufnummer"
        << "01681" << QByteArray("[Modem]\r\nPort=3\r\n[SCALL]\r\nRufnummer=01681\r\n");
    // The key keeps the file's spelling PORT rather than the caller's Port, but its line is
    // rebuilt without the blanks. The header line, blanks included, is not touched.
    QTest::newRow("replaces in place keeping spelling")
        << true << QByteArray("; Rufblitz\r\n [modem] \r\n  PORT \t= 3 \r\nBaudrate=2400\r\n")
        << "Modem"
        << "Port"
        << "4" << QByteArray("; Rufblitz\r\n [modem] \r\nPORT=4\r\nBaudrate=2400\r\n");
    // Writing must hit the same line that reading finds, the first key in the first section.
    // Changing a later duplicate would have no effect on the next read.
    QTest::newRow("replaces only the first")
        << true << QByteArray("[Modem]\r\nPort=1\r\nPort=2\r\n[Modem]\r\nPort=3\r\n") << "Modem"
        << "Port"
        << "9" << QByteArray("[Modem]\r\nPort=9\r\nPort=2\r\n[Modem]\r\nPort=3\r\n");
    QTest::newRow("empty value") << true << QByteArray("[Modem]\r\nBaudrate=2400\r\n") << "Modem"
                                 << "Baudrate"
                                 << "" << QByteArray("[Modem]\r\nBaudrate=\r\n");
    QTest::newRow("LF file keeps its line ends")
        << true << QByteArray("[Modem]\nPort=3\nBaudrate=2400\n") << "Modem"
        << "Port"
        << "4" << QByteArray("[Modem]\nPort=4\nBaudrate=2400\n");
    // An added line ends with CR LF whatever the rest of the file uses, so the result has mixed
    // ends; the readers must cope with that.
    QTest::newRow("LF file gets CR LF for new lines")
        << true << QByteArray("[Modem]\nPort=3\n") << "Modem"
        << "Datenbits"
        << "8" << QByteArray("[Modem]\nPort=3\nDatenbits=8\r\n");
    // The last line gets its missing CR LF first. Otherwise the new key would be glued to it as
    // Port=3Baudrate=2400.
    QTest::newRow("no final line end, new key")
        << true << QByteArray("[Modem]\r\nPort=3") << "Modem"
        << "Baudrate"
        << "2400" << QByteArray("[Modem]\r\nPort=3\r\nBaudrate=2400\r\n");
    QTest::newRow("no final line end, new section")
        << true << QByteArray("[Modem]\r\nPort=3") << "User"
        << "SCALLNr."
        << "1234567" << QByteArray("[Modem]\r\nPort=3\r\n[User]\r\nSCALLNr.=1234567\r\n");
    // A replaced line keeps the end it had, and here that is none.
    QTest::newRow("no final line end, replaced")
        << true << QByteArray("[Modem]\r\nPort=3") << "Modem"
        << "Port"
        << "4" << QByteArray("[Modem]\r\nPort=4");
    // Each CR and each LF turns into one blank, so the CR LF after AT gives two. Left as they
    // were, they would let a value open a section or set another key.
    QTest::newRow("line breaks in value become blanks")
        << true << QByteArray("[Modem]\r\nPort=3\r\n") << "Modem"
        << "Initstring"
        << "AT\r\n[Modem]\nPort=9\r"
        << QByteArray("[Modem]\r\nPort=3\r\nInitstring=AT  [Modem] Port=9 \r\n");
    // Old lines are carried over as bytes. Decoding and encoding them again could change bytes
    // that the code page leaves unassigned. Only the new value is encoded: ö as F6, the euro sign
    // as 80.
    QTest::newRow("other bytes untouched, value in Windows-1252")
        << true << raw << "User"
        << "Ort" << QString::fromUtf8("Köln €") << raw + "Ort=K\xf6ln \x80\r\n";

    // Every line keeps the end it has; new lines end with CR LF.
    QTest::newRow("CR-only file keeps its CRs, new key gets CR LF")
        << true << QByteArray("[Modem]\rPort=3\r\r[SCALL]\rRufnummer=01681\r") << "Modem"
        << "Baudrate"
        << "2400" << QByteArray("[Modem]\rPort=3\rBaudrate=2400\r\n\r[SCALL]\rRufnummer=01681\r");
    QTest::newRow("CR-only file, replaced in place")
        << true << QByteArray("[Modem]\rPort=3\rBaudrate=2400\r") << "Modem"
        << "Port"
        << "4" << QByteArray("[Modem]\rPort=4\rBaudrate=2400\r");
    // Header and key are both new lines, so both get CR LF although the file so far knows only CR.
    QTest::newRow("CR-only file, new section")
        << true << QByteArray("[Modem]\rPort=3\r") << "SCALL"
        << "Rufnummer"
        << "0169" << QByteArray("[Modem]\rPort=3\r[SCALL]\r\nRufnummer=0169\r\n");
    // The missing end is supplied as CR LF too; the style of the earlier lines is not copied.
    QTest::newRow("CR-only file, no final line end")
        << true << QByteArray("[Modem]\rPort=3") << "Modem"
        << "Baudrate"
        << "2400" << QByteArray("[Modem]\rPort=3\r\nBaudrate=2400\r\n");
    QTest::newRow("lone CR inside a CR LF file, key after it replaced")
        << true << QByteArray("[Modem]\r\nPort=3\rBaudrate=2400\r\n") << "Modem"
        << "Baudrate"
        << "9600" << QByteArray("[Modem]\r\nPort=3\rBaudrate=9600\r\n");
    QTest::newRow("lone CR inside a CR LF file, key before it replaced")
        << true << QByteArray("[Modem]\r\nPort=3\rBaudrate=2400\r\n") << "Modem"
        << "Port"
        << "4" << QByteArray("[Modem]\r\nPort=4\rBaudrate=2400\r\n");
    // The last filled line of the section ends with a lone CR, and the new key must go behind that
    // CR and before the next header.
    QTest::newRow("mixed line ends kept")
        << true << QByteArray("[Modem]\nPort=3\r\nBaudrate=2400\r[SCALL]\n") << "Modem"
        << "Datenbits"
        << "8" << QByteArray("[Modem]\nPort=3\r\nBaudrate=2400\rDatenbits=8\r\n[SCALL]\n");
    QTest::newRow("BOM kept, value replaced")
        << true << QByteArray("\xEF\xBB\xBF[Modem]\r\nPort=3\r\n") << "Modem"
        << "Port"
        << "4" << QByteArray("\xEF\xBB\xBF[Modem]\r\nPort=4\r\n");
    QTest::newRow("BOM kept, section found behind it")
        << true << QByteArray("\xEF\xBB\xBF[Modem]\r\nPort=3\r\n") << "Modem"
        << "Baudrate"
        << "2400" << QByteArray("\xEF\xBB\xBF[Modem]\r\nPort=3\r\nBaudrate=2400\r\n");
    // A file holding nothing but the mark counts as empty: no line end is put between the mark and
    // the header.
    QTest::newRow("BOM only, new section behind it")
        << true << QByteArray("\xEF\xBB\xBF") << "Modem"
        << "Port"
        << "3" << QByteArray("\xEF\xBB\xBF[Modem]\r\nPort=3\r\n");
}

// Runs one write and compares the whole file, so a change to any line besides the wanted one fails
// the row.
void ProfileTest::write() {
    QFETCH(bool, exists);
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    TempProgramDir dir;
    // When the row says there is no file, none is made, and the write has to create it.
    if (exists) {
        dir.Write("Rufblitz.INI", before);
    }
    QVERIFY(WriteIniValue(dir.File("Rufblitz.INI"), section, key, value));
    QCOMPARE(dir.Read("Rufblitz.INI"), after);
    // The temporary file is gone.
    QCOMPARE(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Rufblitz.INI"});
}

// The limit of 254 belongs to reading a value, not to the file. The second write sets another key
// and must carry the 300 characters over unshortened, which it could not do if it went through the
// cut value.
void ProfileTest::writeThenReadLongValue() {
    TempProgramDir dir;
    const QString ini = dir.File("Rufblitz.INI");
    QVERIFY(WriteIniValue(ini, "Modem", "Initstring", QString(300, 'A')));
    QVERIFY(WriteIniValue(ini, "Modem", "Stopbits", "1.5"));
    QCOMPARE(ReadIniValue(ini, "Modem", "Initstring", ""), QString(254, 'A'));
    QCOMPARE(ReadIniValue(ini, "Modem", "Stopbits", "1"), QString("1.5"));
    QCOMPARE(dir.Read("Rufblitz.INI"),
             "[Modem]\r\nInitstring=" + QByteArray(300, 'A') + "\r\nStopbits=1.5\r\n");
}

// Each write finds what the one before wrote: one line per key, one section line per section.
void ProfileTest::writeTwiceIntoCrOnlyFile() {
    TempProgramDir dir;
    const QString ini = dir.File("Rufblitz.INI");
    dir.Write("Rufblitz.INI", "[Modem]\rPort=3\r");
    QVERIFY(WriteIniValue(ini, "SCALL", "Rufnummer", "0169"));
    // Both names are spelled differently from the lines the first call added. They must still
    // match, so 0170 replaces 0169 and the old spelling stays.
    QVERIFY(WriteIniValue(ini, "scall", "RUFNUMMER", "0170"));
    QVERIFY(WriteIniValue(ini, "Modem", "Baudrate", "2400"));
    // The first Baudrate line was added with CR LF, and replacing it keeps that end, while Port
    // keeps its lone CR below. The expected text shows both.
    QVERIFY(WriteIniValue(ini, "Modem", "Baudrate", "9600"));
    QVERIFY(WriteIniValue(ini, "Modem", "Port", "4"));
    QCOMPARE(dir.Read("Rufblitz.INI"),
             QByteArray("[Modem]\rPort=4\rBaudrate=9600\r\n[SCALL]\r\nRufnummer=0170\r\n"));
    QCOMPARE(ReadIniValue(ini, "Modem", "Baudrate", ""), QString("9600"));
}

// Covers two ways for a write to fail, at creating the new file and at reading the old one. The
// accesses run in WithoutPrivileges, as permission bits do not hold back root.
void ProfileTest::writeFailureLeavesFileAsItWas() {
    UnprivilegedDir dir;
    QVERIFY(dir.IsValid());
    const QByteArray before = "[Modem]\r\nPort=3\r\n";
    const QString ini = dir.File("Rufblitz.INI");
    QVERIFY(dir.Write("Rufblitz.INI", before));

    // A directory we may read but not write: no temporary file can be made beside the file.
    QVERIFY(::chmod(QFile::encodeName(dir.Path()).constData(), 0555) == 0);
    // The file itself stays readable and writable for its owner, so the read succeeds and the
    // directory alone makes the write fail.
    QVERIFY(::chmod(QFile::encodeName(ini).constData(), 0644) == 0);
    QVERIFY(WithoutPrivileges([&] {
        return ReadIniValue(ini, "Modem", "Port", "") == "3" &&
               !WriteIniValue(ini, "Modem", "Port", "4");
    }));
    // A failed write must leave neither a changed file nor a temporary one beside it.
    QCOMPARE(dir.Read("Rufblitz.INI"), before);
    QCOMPARE(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Rufblitz.INI"});

    // A file we may not read is not rewritten from nothing, which would lose its settings.
    QVERIFY(::chmod(QFile::encodeName(dir.Path()).constData(), 0777) == 0);
    // The directory is writable again and the file may be written but not read. The reader then
    // gives the default 2 although the file holds 3, and the writer must not treat the unreadable
    // file as empty.
    QVERIFY(::chmod(QFile::encodeName(ini).constData(), 0222) == 0);
    QVERIFY(WithoutPrivileges([&] {
        return ReadIniValue(ini, "Modem", "Port", "2") == "2" &&
               !WriteIniValue(ini, "Modem", "Baudrate", "2400");
    }));
    // The modes are put back before the comparison, which has to read the file itself.
    QVERIFY(::chmod(QFile::encodeName(ini).constData(), 0644) == 0);
    QVERIFY(::chmod(QFile::encodeName(dir.Path()).constData(), 0700) == 0);
    QCOMPARE(dir.Read("Rufblitz.INI"), before);
}

// A FIFO in place of the file would block the reader, /dev/zero would never end: neither is a
// settings file. Reads give the defaults, a write fails, and the thing stays as it is.
void ProfileTest::notARegularFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("link to a FIFO") << "link to fifo";
    QTest::newRow("link to /dev/zero") << "link to /dev/zero";
}

// Reading and writing must both notice what stands at the path before they wait for data from it.
void ProfileTest::notARegularFile() {
    QFETCH(QString, kind);
    TempProgramDir dir;
    const QString ini = dir.File("Rufblitz.INI");
    // Declared after dir and therefore destroyed before it, so the directory object outlives the
    // thing planted in it.
    PlantedFile planted;
    QVERIFY(planted.Plant(dir, "Rufblitz.INI", kind, {}));

    QCOMPARE(ReadIniValue(ini, "Modem", "Port", "2"), QString("2"));
    QVERIFY(!WriteIniValue(ini, "Modem", "Port", "3"));
    // An empty text means nothing was altered. Otherwise the text itself becomes the failure
    // message.
    QVERIFY2(planted.Changes().isEmpty(), qPrintable(planted.Changes()));
}

// Another user's link at the file leads nowhere for us: not to the file it names, nor to a new
// one created where it points.
void ProfileTest::otherUsersLinkIsNotWrittenThrough_data() {
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("to a file") << true;
    QTest::newRow("to nothing") << false;
}

void ProfileTest::otherUsersLinkIsNotWrittenThrough() {
    QFETCH(bool, targetExists);
    if (!WhyNoOtherUser().isEmpty()) {
        QSKIP(qPrintable(WhyNoOtherUser()));
    }
    TempProgramDir dir;
    const QString ini = dir.File("Rufblitz.INI");
    if (targetExists) {
        dir.Write("anderswo.ini", "[Modem]\r\nPort=3\r\n");
    }
    QVERIFY(QFile::link(dir.File("anderswo.ini"), ini));
    QVERIFY(GiveToOtherUser(ini));

    QCOMPARE(ReadIniValue(ini, "Modem", "Port", "2"), QString("2"));
    QVERIFY(ReadIniSection(ini, "Modem").isEmpty());
    IniFile file;
    QVERIFY(!file.Load(ini));
    QVERIFY(file.ErrorString().contains("des Benutzers nobody"));
    QVERIFY(!WriteIniValue(ini, "Modem", "Port", "4"));
    QVERIFY(!WriteIniSection(ini, "Gruppen", {{"A", "Meier"}}));
    QVERIFY(QFileInfo(ini).isSymLink());
    QCOMPARE(QFileInfo::exists(dir.File("anderswo.ini")), targetExists);
    if (targetExists) {
        QCOMPARE(dir.Read("anderswo.ini"), QByteArray("[Modem]\r\nPort=3\r\n"));
    }
}

// A file of up to 1 MiB is read; one byte more and it is no settings file.
void ProfileTest::sizeBound() {
    TempProgramDir dir;
    const QString ini = dir.File("Rufblitz.INI");
    // These 28 bytes put the wanted key at the very start. A reader that merely stopped at the
    // limit would still find it, so the default expected further down proves that the file is
    // refused as a whole.
    const QByteArray head = "[Modem]\r\nPort=3\r\n[Notizen]\r\n";
    // The filler is one long comment line: 1048576 - 28 - 2 = 1048546 semicolons, the 2 being its
    // CR LF.
    const QByteArray atBound = head + QByteArray(1024 * 1024 - head.size() - 2, ';') + "\r\n";
    QCOMPARE(atBound.size(), 1024 * 1024);
    dir.Write("Rufblitz.INI", atBound);
    QCOMPARE(ReadIniValue(ini, "Modem", "Port", "2"), QString("3"));

    // One semicolon more gives 1048577 bytes in all.
    const QByteArray over = head + QByteArray(1024 * 1024 - head.size() - 1, ';') + "\r\n";
    dir.Write("Rufblitz.INI", over);
    QCOMPARE(ReadIniValue(ini, "Modem", "Port", "2"), QString("2"));
    // The write has to refuse as well. Working on a part of the file would drop the rest when it
    // is written back.
    QVERIFY(!WriteIniValue(ini, "Modem", "Port", "4"));
    QCOMPARE(dir.Read("Rufblitz.INI"), over);
    QCOMPARE(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Rufblitz.INI"});
}

// Expected entries are one flat list of alternating keys and values, as that is easy to write down
// and to compare.
void ProfileTest::readSection_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("expected");  // key, value, key, value ...

    const QByteArray longValue = QByteArray(300, 'M');
    // B stands before A in the file and in the result, so nothing is sorted. The semicolon inside
    // a value does not start a comment.
    QTest::newRow("keys in file order")
        << QByteArray("[Modem]\r\nPort=2\r\n[Gruppen]\r\nB=Meier;M\xFCller\r\nA = x \r\n")
        << QStringList{"B", "Meier;Müller", "A", "x"};
    // Only A=1 is left: a=2 repeats a key already seen, =3 has an empty key, one line has no
    // equals sign, and B stands in a second section of the same name.
    QTest::newRow("name without case, first section, first key, comments skipped")
        << QByteArray("[gruppen]\n; Kommentar\nA=1\nnoequals\na=2\n=3\n[GRUPPEN]\nB=4\n")
        << QStringList{"A", "1"};
    // Here the 300 characters come back in full, unlike with ReadIniValue, which stops at 254.
    QTest::newRow("quotes removed, value not cut")
        << QByteArray("[Gruppen]\r\nA=\"" + longValue + "\"\r\n")
        << QStringList{"A", QString::fromLatin1(longValue)};
    QTest::newRow("missing section") << QByteArray("[Modem]\r\nPort=2\r\n") << QStringList{};
}

void ProfileTest::readSection() {
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);
    TempProgramDir dir;
    dir.Write("Rufblitz.INI", content);
    QStringList got;
    // The entries are flattened in the order they arrive, so a wrong order, a missing entry and an
    // extra one all fail the comparison.
    for (const IniEntry& e : ReadIniSection(dir.File("Rufblitz.INI"), "Gruppen")) {
        got << e.Key << e.Value;
    }
    QCOMPARE(got, expected);
}

// Each row gives the entries that the section shall hold afterwards. Unlike a write of one value,
// this drops keys that are not in the list.
void ProfileTest::writeSection_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("entries");  // key, value, key, value ...
    QTest::addColumn<QByteArray>("after");

    const QStringList two{"Bereitschaft", "Meier;Müller", "Technik", "Anna Schulz"};
    QTest::newRow("creates the file") << false << QByteArray() << two
                                      << QByteArray(
                                             "[Gruppen]\r\nBereitschaft=Meier;M\xFCller\r\n"
                                             "Technik=Anna Schulz\r\n");
    QTest::newRow("appends the section, last line without end")
        << true << QByteArray("[Modem]\r\nPort=2") << QStringList{"A", "Meier"}
        << QByteArray("[Modem]\r\nPort=2\r\n[Gruppen]\r\nA=Meier\r\n");
    // Alt and Alt2 go and the new keys take their place behind the comment, ending with CR LF. The
    // single LF after them is the old empty line, kept before the next section.
    QTest::newRow("replaces the keys, keeps comments, other sections and LF ends")
        << true
        << QByteArray(
               "[Modem]\nPort=2\n[Gruppen]\n; Bereitschaft\nAlt=Meier\nAlt2=X\n\n"
               "[User]\nSCALLNr.=1\n")
        << two
        << QByteArray(
               "[Modem]\nPort=2\n[Gruppen]\n; Bereitschaft\n"
               "Bereitschaft=Meier;M\xFCller\r\nTechnik=Anna Schulz\r\n\n"
               "[User]\nSCALLNr.=1\n");
    QTest::newRow("header alone at the end of the file")
        << true << QByteArray("[Gruppen]") << QStringList{"A", "Meier"}
        << QByteArray("[Gruppen]\r\nA=Meier\r\n");
    // An empty list takes the header away as well, not just the keys below it.
    QTest::newRow("no entries remove the section")
        << true << QByteArray("[Modem]\r\nPort=2\r\n[Gruppen]\r\nA=Meier\r\n[User]\r\nX=1\r\n")
        << QStringList{} << QByteArray("[Modem]\r\nPort=2\r\n[User]\r\nX=1\r\n");
    // With nothing to remove, even the missing final line end stays missing.
    QTest::newRow("no entries and no section change nothing")
        << true << QByteArray("[Modem]\nPort=2") << QStringList{} << QByteArray("[Modem]\nPort=2");
    // CR and LF become two blanks, so the bracketed text remains part of the value and opens no
    // section.
    QTest::newRow("a line break in a value cannot add a line")
        << true << QByteArray() << QStringList{"A", "Meier\r\n[Modem]"}
        << QByteArray("[Gruppen]\r\nA=Meier  [Modem]\r\n");
}

void ProfileTest::writeSection() {
    QFETCH(bool, exists);
    QFETCH(QByteArray, before);
    QFETCH(QStringList, entries);
    QFETCH(QByteArray, after);
    TempProgramDir dir;
    if (exists) {
        dir.Write("Rufblitz.INI", before);
    }
    QList<IniEntry> list;
    // Takes the strings in pairs: four strings give i = 0 and i = 2, so two entries. The test on i
    // + 1 keeps a trailing single string from being read past the end.
    for (qsizetype i = 0; i + 1 < entries.size(); i += 2) {
        list.append({entries[i], entries[i + 1]});
    }
    QVERIFY(WriteIniSection(dir.File("Rufblitz.INI"), "Gruppen", list));
    // With no file before and no entries to write there is no content to compare; such a row would
    // only check that the call succeeds.
    if (exists || !list.isEmpty()) {
        QCOMPARE(dir.Read("Rufblitz.INI"), after);
    }
}

// Runs the tests with a core application and so without a display. The moc include below is needed
// because a class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(ProfileTest)
#include "tst_profile.moc"
