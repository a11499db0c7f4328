// SPDX-License-Identifier: GPL-3.0-or-later
// A modem that needs a setup command before it takes a dial ending in ";" (a software modem
// that must be put into voice class first), against the modem simulator through the real serial
// port and the real transmission window. The setting comes from the settings file as the
// settings dialog writes it. Without it the modem never answers the dial, and the call ends
// after the dial's 90-s limit: this test takes that long.
#include <QTest>
#include <memory>

#include "common/programstate.h"
#include "dialogs/frmsenden.h"
#include "storage/settings.h"
#include "support/fakemainwindow.h"
#include "support/modemsim.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

class ModeminitModemSimTest : public QObject {
    Q_OBJECT

  private slots:
    void page_data();
    void page();
};

void ModeminitModemSimTest::page_data() {
    QTest::addColumn<QByteArray>("modeminit");  // the settings file's line, if any
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("result");

    QTest::newRow("without setup command")
        << QByteArray() << QStringList{"ATZ", "ATDP016811234567;"} << "Modem antwortete nicht!";
    QTest::newRow("Modeminit=AT+FCLASS=1")
        << QByteArray("Modeminit=AT+FCLASS=1\r\n")
        << QStringList{"ATZ", "AT+FCLASS=1", "ATDP016811234567;", "ATDT#;", "ATDT0815#;", "ATH0"}
        << "Funkruf wurde angenommen";
}

void ModeminitModemSimTest::page() {
    QFETCH(QByteArray, modeminit);
    QFETCH(QStringList, commands);
    QFETCH(QString, result);

    ModemSim sim({"--dial-delay", "50", "--tone-delay", "10", "--needs-fclass"});
    QVERIFY(sim.Start());
    TempProgramDir dir;
    sim.WriteIni(dir.Path(), 2,
                 "[Modem]\r\nPort=2\r\nInitstring=ATDP\r\nPauseRuf=0\r\n" + modeminit);
    ProgramState state;
    state.Paths.ProgramDirectory = dir.Path();
    QVERIFY(LoadSettings(state.Paths.IniPath(), state.Settings));
    FakeMainWindow main(state);
    main.Name = QStringLiteral("Anna Muster");
    main.Number->setText(QStringLiteral("1234567"));
    main.Message->setText(QStringLiteral("0815"));

    FrmSenden w(state, main.Page());
    w.exec();

    QCOMPARE(sim.Commands(), commands);
    QCOMPARE(state.Shared.OutcomeText(), result);
    QCOMPARE(dir.Read("LOG.DAT").mid(38, 40).trimmed(), result.toLatin1());
    // What the user finds in the trace: a dial that the modem echoed and never answered.
    const QByteArray trace = dir.Read("LETZTERRUF.TXT");
    QVERIFY(trace.contains("  > ATDP016811234567;\n   "));
    QVERIFY(trace.contains("  < ATDP016811234567;\n"));
    const qsizetype afterDial = trace.indexOf("  < ATDP016811234567;\n");
    QCOMPARE(trace.indexOf("  < OK\n", afterDial) > 0, !modeminit.isEmpty());
    QVERIFY(trace.endsWith(("  Ergebnis: " + result + "\n").toUtf8()));
}

QTEST_MAIN(ModeminitModemSimTest)
#include "tst_modeminit_modemsim.moc"
