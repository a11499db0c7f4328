// SPDX-License-Identifier: GPL-3.0-or-later
// The transmission window against the modem simulator, through the real serial port, in real
// time. Pulse dialling and no configured pauses keep each call to the fixed pauses.
#include <QDate>
#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include "common/programstate.h"
#include "dialogs/frmsenden.h"
#include "storage/settings.h"
#include "support/fakemainwindow.h"
#include "support/modemsim.h"
#include "support/recordbytes.h"
#include "support/testsupport.h"
#include "support/tracelines.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

const QByteArray ModemIni = "[Modem]\r\nPort=2\r\nInitstring=ATDP\r\nPauseRuf=0\r\nPauseUmb=0\r\n";
const QString Accepted = QStringLiteral("Funkruf wurde angenommen");

QByteArray Field(const QString& text, int width) {
    return FixedField(text.toLatin1(), width);
}

QString Tones(const ModemSim& sim) {
    QString digits;
    for (const QJsonObject& e : sim.Events("tone")) {
        digits += e.value("digit").toString();
    }
    return digits;
}

}  // namespace

class FrmSendenModemSimTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void page_data();
    void page();
    void reRegistration();

  private:
    // Checks one record's fields apart from the date and time, and that those are now.
    void CheckRecord(const QByteArray& record, const QString& name, const QString& result,
                     const QString& message);

    std::unique_ptr<TempProgramDir> dir_;
    std::unique_ptr<ProgramState> state_;
    std::unique_ptr<FakeMainWindow> main_;
    QDate day_;
};

void FrmSendenModemSimTest::init() {
    dir_ = std::make_unique<TempProgramDir>();
    state_ = std::make_unique<ProgramState>();
    state_->Paths.ProgramDirectory = dir_->Path();
    main_ = std::make_unique<FakeMainWindow>(*state_);
    day_ = QDate::currentDate();
}

void FrmSendenModemSimTest::cleanup() {
    main_.reset();
    state_.reset();
    dir_.reset();
}

void FrmSendenModemSimTest::CheckRecord(const QByteArray& record, const QString& name,
                                        const QString& result, const QString& message) {
    QCOMPARE(record.size(), 95);
    QCOMPARE(record.left(20), Field(name, 20));
    const QString date = QString::fromLatin1(record.mid(20, 10));
    QVERIFY2(
        date == day_.toString("dd.MM.yyyy") || date == QDate::currentDate().toString("dd.MM.yyyy"),
        qPrintable(date));
    QVERIFY(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$")
                .match(QString::fromLatin1(record.mid(30, 8)))
                .hasMatch());
    QCOMPARE(record.mid(38, 40), Field(result, 40));
    QCOMPARE(record.mid(78, 15), Field(message, 15));
    QCOMPARE(record.right(2), QByteArray("\r\n"));
}

void FrmSendenModemSimTest::page_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("tones");
    QTest::addColumn<QString>("result");

    QTest::newRow("accepted") << QStringList{}
                              << QStringList{"ATZ", "ATDP016811234567;", "ATDT#;", "ATDT0815#;",
                                             "ATH0"}
                              << "#0815#" << Accepted;
    QTest::newRow("busy") << QStringList{"--on-dial", "busy"}
                          << QStringList{"ATZ", "ATDP016811234567;"} << ""
                          << "Gegenstelle war besetzt!";
}

void FrmSendenModemSimTest::page() {
    QFETCH(QStringList, options);
    QFETCH(QStringList, commands);
    QFETCH(QString, tones);
    QFETCH(QString, result);

    ModemSim sim(QStringList{"--dial-delay", "50", "--tone-delay", "10"} + options);
    QVERIFY(sim.Start());
    sim.WriteIni(dir_->Path(), 2, ModemIni);
    QVERIFY(LoadSettings(state_->Paths.IniPath(), state_->Settings));
    main_->Name = QStringLiteral("Anna Muster");
    main_->Number->setText(QStringLiteral("1234567"));
    main_->Message->setText(QStringLiteral(" 0815 "));

    FrmSenden w(*state_, main_->Page());
    w.exec();

    QCOMPARE(sim.Commands(), commands);
    QCOMPARE(Tones(sim), tones);
    QCOMPARE(state_->Shared.OutcomeText(), result);
    CheckRecord(dir_->Read("LOG.DAT"), "Anna Muster", result, "0815");
    // The port is given back at the end of every call: the simulator sees it closed.
    QVERIFY(sim.WaitForEvent("port", 2));
    QCOMPARE(sim.Events("port").last().value("state").toString(), QStringLiteral("closed"));

    // The trace holds what went over the line: every command, its echo and the replies.
    QStringList header;
    const QStringList trace = TraceBody(dir_->Read("LETZTERRUF.TXT"), &header);
    QCOMPARE(header.value(1), QStringLiteral("Ruf an Anna Muster (1234567)"));
    for (const QString& command : commands) {
        QVERIFY2(trace.contains("> " + command), qPrintable(command));
        QVERIFY2(trace.contains("< " + command), qPrintable(command));
    }
    QVERIFY(trace.contains(QStringLiteral("< OK")));
    QVERIFY(trace.contains(QStringLiteral("< BUSY")) == (result != Accepted));
    QCOMPARE(trace.value(trace.size() - 2), "Ergebnis: " + result);
    QCOMPARE(trace.last(), QString());
}

void FrmSendenModemSimTest::reRegistration() {
    ModemSim sim({"--dial-delay", "50", "--tone-delay", "10"});
    QVERIFY(sim.Start());
    sim.WriteIni(dir_->Path(), 2, ModemIni);
    QVERIFY(LoadSettings(state_->Paths.IniPath(), state_->Settings));
    FrmSenden w(*state_, ReRegistrationRequest{"7654321", "98765", " 12345 "});
    w.exec();

    QCOMPARE(sim.Commands(), (QStringList{"ATZ", "ATDP016807654321;", "ATDT#;", "ATDT9876#;",
                                          "ATDT12345#;", "ATH0"}));
    QCOMPARE(Tones(sim), QStringLiteral("#9876#12345#"));
    QCOMPARE(sim.Events("dial").value(0).value("number").toString(),
             QStringLiteral("016807654321"));
    QCOMPARE(state_->Shared.OutcomeText(), Accepted);
    const QByteArray log = dir_->Read("LOG.DAT");
    CheckRecord(log, "7654321", Accepted, "Umb. in 12345");
    QVERIFY(!log.contains("9876"));

    // The modem got the password and echoed it; the trace masks it in both.
    QVERIFY(sim.Received().contains("ATDT9876#;"));
    const QByteArray bytes = dir_->Read("LETZTERRUF.TXT");
    QVERIFY(!bytes.contains("9876"));
    const QStringList trace = TraceBody(bytes);
    const qsizetype sent = trace.indexOf(QStringLiteral("Legitimation senden"));
    QVERIFY(sent > 0);
    QCOMPARE(trace.mid(sent, 4),
             (QStringList{"Legitimation senden", "> ATDT****#;", "< ATDT****#;", "< OK"}));
    QVERIFY(trace.contains(QStringLiteral("< ATDT12345#;")));
    QCOMPARE(trace.value(trace.size() - 2), "Ergebnis: " + Accepted);
}

QTEST_MAIN(FrmSendenModemSimTest)
#include "tst_frmsenden_modemsim.moc"
