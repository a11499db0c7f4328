// SPDX-License-Identifier: GPL-3.0-or-later
// Groups, redial and starts that wait their turn, through the real binary from a script (no
// display) against the modem simulator: the calls made, the lines printed, the exit status and
// the log.

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "storage/log.h"
#include "support/modemsim.h"
#include "support/process.h"
#include "support/recordbytes.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

// Both texts are compared twice, as printed on standard output and as the Result of the log
// record, so a change of wording in the program has to be made here too.
const QString Accepted = QStringLiteral("Funkruf wurde angenommen");
const QString Busy = QStringLiteral("Gegenstelle war besetzt!");

// Meier, Müller, Anna Schulz and Nachtwache, as the Windows program stores them.
const QByteArray Book = RecipientSlotBytes("Meier", "1111111", "11", "1") +
                        RecipientSlotBytes("M\xFCller", "2222222", "22", "2") +
                        RecipientSlotBytes("Anna Schulz", "3333333", "33", "3") +
                        RecipientSlotBytes("Nachtwache", "4444444", "44", "4");

// Pulse dialling and no prompt wait: a page takes the fixed pauses only.
const QByteArray Settings =
    "[Modem]\r\nInitstring=ATDP\r\nPauseRuf=0\r\n"
    "[Gruppen]\r\nBereitschaft=Meier;M\xFCller;Anna Schulz\r\nNacht=Huber;Anna Schulz\r\n"
    "Meier=Nachtwache\r\nDoppelt=Meier;Anna Schulz;meier\r\n";

// The modem commands of one page that goes through: reset, dial, "#", the message closed by "#",
// hang up. Page("1111111", "11") dials ATDP016811111111; and then sends ATDT11#;. A call that
// meets a busy line stops after the first two, so tests spell those out themselves.
QStringList Page(const QString& number, const QString& message) {
    return {"ATZ", "ATDP01681" + number + ";", "ATDT#;", "ATDT" + message + "#;", "ATH0"};
}

// Turns each log record into "name: result" in file order, so one comparison checks who was
// called, how it ended and in which sequence. The fields are trimmed because stored records pad
// them to a fixed width.
QStringList Logged(const QString& home) {
    QStringList out;
    for (const LogRecord& r : ReadLog(QDir(home).filePath("LOG.DAT"))) {
        out << r.Name.trimmed() + ": " + r.Result.trimmed();
    }
    return out;
}

// A program directory with the book and the settings above, on the simulator.
struct Home {
    // The simulator has to be running already, as it writes the settings for its own port. The
    // extra text lands behind the [Gruppen] section, so it must open with a section heading of its
    // own or its keys would count as groups.
    explicit Home(const ModemSim& sim, const QByteArray& extra = {}) {
        dir.Write("EMPFANG.RBX", Book);
        sim.WriteIni(dir.Path(), 2, Settings + extra);
    }
    TempProgramDir dir;
};

}  // namespace

class TestGroups : public QObject {
    Q_OBJECT

  private slots:
    // The second member's line is busy: the third is still paged, one line each on stdout.
    void groupWithABusyMember() {
        ModemSim sim({"--dial-delay", "50", "--tone-delay", "10", "--busy-number", "2222222"});
        QVERIFY(sim.Start());
        Home home(sim);
        const Outcome o = RunRufblitz(home.dir.Path(), {"/Bereitschaft"});
        // One member that was not reached is enough for status 1, though the other two were paged.
        QVERIFY2(o.status == 1, qPrintable(o.errors));
        QCOMPARE(o.out,
                 "Meier: " + Accepted + "\nMüller: " + Busy + "\nAnna Schulz: " + Accepted + "\n");
        QCOMPARE(o.told, QStringList());
        // The busy member adds only reset and dial, with no tones and no ATH0, and the next member
        // starts again with its own ATZ.
        const QStringList expected =
            Page("1111111", "11") + QStringList{"ATZ", "ATDP016812222222;"} + Page("3333333", "33");
        QCOMPARE(sim.Commands(), expected);
        QCOMPARE(Logged(home.dir.Path()), (QStringList{"Meier: " + Accepted, "Müller: " + Busy,
                                                       "Anna Schulz: " + Accepted}));
    }

    // A member that left the book gets its line and no call.
    void memberMissingFromTheBook() {
        ModemSim sim({"--dial-delay", "50", "--tone-delay", "10"});
        QVERIFY(sim.Start());
        Home home(sim);
        // Lower case on purpose: the settings spell the group "Nacht".
        const Outcome o = RunRufblitz(home.dir.Path(), {"/nacht"});
        QCOMPARE(o.status, 1);
        QCOMPARE(o.out,
                 "Huber: nicht im Empfängerbuch, nicht gesendet\nAnna Schulz: " + Accepted + "\n");
        // The whole command list is compared, so not even a reset may be sent for Huber. With no
        // call made there is no log record for him either, only the printed line.
        QCOMPARE(sim.Commands(), Page("3333333", "33"));
        QCOMPARE(Logged(home.dir.Path()), QStringList{"Anna Schulz: " + Accepted});
    }

    // A member stored without a number gets its line and no call: dialling it would page the
    // network's number alone.
    void memberWithoutANumber() {
        ModemSim sim({"--dial-delay", "50", "--tone-delay", "10"});
        QVERIFY(sim.Start());
        Home home(sim, "Ohne=Leer;Meier\r\n");
        home.dir.Write("EMPFANG.RBX", Book + RecipientSlotBytes("Leer", "       ", "55", "5"));
        const Outcome o = RunRufblitz(home.dir.Path(), {"/Ohne"});
        QCOMPARE(o.status, 1);
        QCOMPARE(o.out,
                 "Leer: keine Rufnummer gespeichert, nicht gesendet\nMeier: " + Accepted + "\n");
        QCOMPARE(sim.Commands(), Page("1111111", "11"));
        QCOMPARE(Logged(home.dir.Path()), QStringList{"Meier: " + Accepted});
    }

    // A member named twice is paged once, in its first place.
    void memberNamedTwice() {
        ModemSim sim({"--dial-delay", "50", "--tone-delay", "10"});
        QVERIFY(sim.Start());
        Home home(sim);
        const Outcome o = RunRufblitz(home.dir.Path(), {"/Doppelt"});
        QVERIFY2(o.status == 0, qPrintable(o.errors));
        QCOMPARE(o.out, "Meier: " + Accepted + "\nAnna Schulz: " + Accepted + "\n");
        QCOMPARE(sim.Commands(), Page("1111111", "11") + Page("3333333", "33"));
        QCOMPARE(Logged(home.dir.Path()),
                 (QStringList{"Meier: " + Accepted, "Anna Schulz: " + Accepted}));
    }

    // The name form: a recipient of exactly that name, then a group of it, then part of a name.
    void whomTheNameFormMeans_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QString>("out");
        // "Meier" is both a recipient and a group holding Nachtwache. Dialling 1111111 and not
        // 4444444 shows that the recipient won, and so does the output, which has no "Meier: " in
        // front as a group's line would.
        QTest::newRow("recipient before a group of one name")
            << "/meier" << Page("1111111", "11") << Accepted + "\n";
        // "Nacht" is also the beginning of the recipient Nachtwache, so a search for parts of
        // names done too early would dial 4444444.
        QTest::newRow("group before part of a name")
            << "/Nacht" << Page("3333333", "33")
            << "Huber: nicht im Empfängerbuch, nicht gesendet\nAnna Schulz: " + Accepted + "\n";
        QTest::newRow("part of a name") << "/achtw" << Page("4444444", "44") << Accepted + "\n";
        QTest::newRow("part of a group's name is no group")
            << "/Bereit" << QStringList() << QString();
    }
    void whomTheNameFormMeans() {
        QFETCH(QString, argument);
        QFETCH(QStringList, commands);
        QFETCH(QString, out);
        ModemSim sim({"--dial-delay", "50", "--tone-delay", "10"});
        QVERIFY(sim.Start());
        Home home(sim);
        const Outcome o = RunRufblitz(home.dir.Path(), {argument});
        QCOMPARE(o.out, out);
        QCOMPARE(sim.Commands(), commands);
        // An empty command list marks the row in which nobody is found. The message below names
        // "Bereit", so a further row of that kind needs its own text.
        if (commands.isEmpty()) {
            QCOMPARE(o.status, 2);
            QCOMPARE(o.told, QStringList{"Kein Empfänger mit dem Namen Bereit gefunden!"});
        }
    }

    // Busy once, then through: two records, the countdown on standard error, exit status 0.
    void redialAfterABusyLine() {
        ModemSim sim({"--dial-delay", "50", "--tone-delay", "10", "--busy-first", "1"});
        QVERIFY(sim.Start());
        // Three attempts are allowed but the second gets through, so a third call would show up as
        // extra commands and an extra record.
        Home home(sim, "[SCALL]\r\nWahlversuche=3\r\nWahlabstand=2\r\n");
        const Outcome o = RunRufblitz(home.dir.Path(), {"--verbose", "/Meier"});
        QVERIFY2(o.status == 0, qPrintable(o.errors));
        QCOMPARE(o.out, Accepted + "\n");
        QCOMPARE(sim.Commands(), QStringList({"ATZ", "ATDP016811111111;"}) + Page("1111111", "11"));
        QCOMPARE(Logged(home.dir.Path()), (QStringList{"Meier: " + Busy, "Meier: " + Accepted}));
        // The index must be above 0, not merely found: the first attempt has to report its
        // progress before the countdown begins. The three entries from there on must be adjacent,
        // which ties the end of the countdown directly to the second attempt's initialisation.
        const qsizetype countdown = o.told.indexOf("Wahlwiederholung in 2 s");
        QVERIFY2(countdown > 0, qPrintable(o.told.join('\n')));
        QCOMPARE(o.told.mid(countdown, 3),
                 (QStringList{"Wahlwiederholung in 2 s", "Wahlwiederholung in 1 s",
                              "Modem wird initialisiert"}));
    }

    // Two alerts 0.2 s apart: with --warten the second waits and both page, one after the
    // other; without it the second gives up at once.
    void alertsThatArriveTogether_data() {
        QTest::addColumn<bool>("wait");
        QTest::newRow("--warten") << true;
        QTest::newRow("without") << false;
    }
    void alertsThatArriveTogether() {
        QFETCH(bool, wait);
        ModemSim sim({"--dial-delay", "300", "--tone-delay", "10"});
        QVERIFY(sim.Start());
        Home home(sim);
        QTemporaryDir runtime;
        // Both processes get the same program and runtime directories, as two starts by one user
        // would. The environment has to be set before start(), which hands it to the child.
        const auto start = [&](QProcess& p, const QStringList& args) {
            QProcessEnvironment env = ProgramEnvironment(home.dir.Path(), runtime.path());
            p.setProcessEnvironment(env);
            p.start(QStringLiteral(RUFBLITZ_BINARY), args);
            QVERIFY(p.waitForStarted());
        };
        QProcess first;
        QProcess second;
        start(first, {"--warten", "/#R:1234567M:1"});
        // Waiting for a command at the modem makes sure that the first process is already in its
        // call; otherwise either of the two could come first.
        QVERIFY(sim.WaitForEvent("command"));
        QTest::qWait(200);
        start(second,
              wait ? QStringList{"--warten=60", "/#R:7654321M:2"} : QStringList{"/#R:7654321M:2"});
        const Outcome one = CollectOutcome(first);
        const Outcome two = CollectOutcome(second);
        QCOMPARE(one.status, 0);
        QCOMPARE(one.out, Accepted + "\n");
        if (wait) {
            QVERIFY2(two.status == 0, qPrintable(two.errors));
            QCOMPARE(two.out, Accepted + "\n");
            // One complete page after the other: commands of the two calls must not mix on the
            // line.
            QCOMPARE(sim.Commands(), Page("1234567", "1") + Page("7654321", "2"));
            QCOMPARE(Logged(home.dir.Path()),
                     (QStringList{"1234567: " + Accepted, "7654321: " + Accepted}));
        } else {
            QCOMPARE(two.status, 2);
            QCOMPARE(two.told, QStringList{"Das Programm ist bereits gestartet"});
            QCOMPARE(sim.Commands(), Page("1234567", "1"));
            QCOMPARE(Logged(home.dir.Path()), QStringList{"1234567: " + Accepted});
        }
    }

    void waitingGivesUp() {
        // The dial takes 8 s, far longer than the 1 s the second process is willing to wait, so
        // the first is still busy when the wait runs out.
        ModemSim sim({"--dial-delay", "8000"});
        QVERIFY(sim.Start());
        Home home(sim);
        QTemporaryDir runtime;
        QProcess first;
        first.setProcessEnvironment(ProgramEnvironment(home.dir.Path(), runtime.path()));
        first.start(QStringLiteral(RUFBLITZ_BINARY), {"/#R:1234567M:1"});
        QVERIFY(sim.WaitForEvent("command"));
        QProcess late;
        late.setProcessEnvironment(ProgramEnvironment(home.dir.Path(), runtime.path()));
        late.start(QStringLiteral(RUFBLITZ_BINARY), {"--warten=1", "/#R:7654321M:2"});
        const Outcome gaveUp = CollectOutcome(late);
        QCOMPARE(gaveUp.status, 2);
        QCOMPARE(gaveUp.told, QStringList{"Das Programm ist bereits gestartet und nach einer "
                                          "Sekunde noch nicht beendet. Es wird nichts gesendet."});
        QCOMPARE(gaveUp.out, QString());
        first.kill();
        first.waitForFinished();
        // Only the second number is looked for, since how far the first call got before the kill
        // depends on timing.
        QCOMPARE(sim.Commands().filter("7654321"), QStringList());
    }

    void waitMustBeAWholeNumber_data() {
        QTest::addColumn<QString>("option");
        QTest::newRow("letters") << "--warten=bald";
        QTest::newRow("negative") << "--warten=-5";
        // The wait is given in seconds, and 86401 is one more than a day has (24 * 3600 = 86400).
        QTest::newRow("too long") << "--warten=86401";
        // An equals sign with nothing behind it is refused, while plain --warten without one is
        // valid, as the test of two alerts shows.
        QTest::newRow("empty") << "--warten=";
    }
    void waitMustBeAWholeNumber() {
        QFETCH(QString, option);
        ModemSim sim;
        QVERIFY(sim.Start());
        Home home(sim);
        // /Meier alone would be a valid page, so the refusal can only come from the option, and it
        // has to come before the modem is touched.
        const Outcome o = RunRufblitz(home.dir.Path(), {option, "/Meier"});
        QCOMPARE(o.status, 2);
        QCOMPARE(o.told.size(), 1);
        QVERIFY2(o.told.first().startsWith("Die Wartezeit \""), qPrintable(o.told.first()));
        QCOMPARE(sim.Commands(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestGroups)
#include "tst_groups.moc"
