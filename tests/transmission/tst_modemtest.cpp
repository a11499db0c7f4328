// SPDX-License-Identifier: GPL-3.0-or-later
// The modem test against the modem simulator through the real serial port, in real time, and
// against a scripted port for what goes to the port.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonObject>
#include <QTest>
#include <QTimer>
#include <optional>

#include "common/programstate.h"
#include "platform/serialport.h"
#include "storage/settings.h"
#include "support/calldriver.h"
#include "support/modemsim.h"
#include "support/pty.h"
#include "support/scriptedport.h"
#include "support/simulatedtime.h"
#include "support/testsupport.h"
#include "transmission/modemtest.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

// The line settings as the settings dialog's lists show them.
Settings Line(const QString& port = "2", const QString& baud = "2400", const QString& data = "8",
              const QString& parity = "keine", const QString& stop = "1",
              const QString& handshake = "kein") {
    Settings s;
    ApplyLineTexts(LineTexts{port, baud, data, stop, parity, handshake}, s);
    return s;
}

const QString Silent = QStringLiteral(
    "Das Modem antwortet nicht. Prüfen Sie die Baudrate, das Kabel und ob das Modem eingeschaltet "
    "ist.");
const QString NoOk = QStringLiteral(
    "Vom Gerät kommt eine Antwort, aber kein OK. Stimmen Baudrate, Datenbits und Parität, und ist "
    "dort wirklich ein Modem angeschlossen?");

// Name of the effective user, the one whose rights decide whether a device opens. It is empty if
// the user database has no entry, and noPermission checks for that before it compares texts.
QString UserName() {
    const passwd* pw = ::getpwuid(::geteuid());
    return pw != nullptr ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

// Runs `test` to its end on the event loop, in real time.
ModemTestResult RunInRealTime(ModemTest& test, const Settings& line, const QString& device) {
    std::optional<ModemTestResult> result;
    const QMetaObject::Connection c = QObject::connect(
        &test, &ModemTest::Finished, [&result](const ModemTestResult& r) { result = r; });
    test.Start(line, device);
    WaitFor([&result] { return result.has_value(); }, 20000);
    QObject::disconnect(c);
    return result.value_or(ModemTestResult{});
}

// The program directory with COM2 mapped to `device`, and a real port on it.
struct Rig {
    Rig() { state.Paths.ProgramDirectory = dir.Path(); }
    void MapCom2(const QString& device) {
        dir.Write(SettingsFileName, "[Ports]\r\nCOM2=" + device.toLocal8Bit() + "\r\n");
    }
    // `line` with the devices the settings file maps.
    Settings Mapped(Settings line) const {
        ReadPortDevices(state.Paths.IniPath(), line);
        return line;
    }
    ModemTestResult Run(const Settings& line = Line()) {
        port = std::make_unique<QtSerialPort>();
        ModemTest test(*state.Adapters.Clock, *port);
        QObject::connect(&test, &ModemTest::DialogueChanged,
                         [this](const QString& text) { shown << text; });
        const ModemTestResult result =
            RunInRealTime(test, Mapped(line), PortDevice(state.Paths.IniPath(), 2));
        dialogue = test.Dialogue();
        return result;
    }
    TempProgramDir dir;
    ProgramState state;
    std::unique_ptr<QtSerialPort> port;
    QString dialogue;
    QStringList shown;  // every text the window was given, in order
};

}  // namespace

class ModemTestTest : public QObject {
    Q_OBJECT

  private slots:
    void againstTheSimulator_data();
    void againstTheSimulator();
    void missingDevice();
    void deviceInUse();
    void noPermission();
    void notATerminal();
    void cancelStopsAtOnce();
    void incompleteSettingsOpenNothing();
    void lineSettingsReachThePort_data();
    void lineSettingsReachThePort();
    void identificationOverSeveralLines();
    void permissionTextNamesTheUser_data();
    void permissionTextNamesTheUser();
};

void ModemTestTest::againstTheSimulator_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("diagnosis");
    QTest::addColumn<QString>("identification");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("dialogue");  // "" not checked

    const int ready = int(ModemTestOutcome::Ready);
    const QStringList both = {"AT", "ATI"};
    QTest::newRow("present") << QStringList{} << ready
                             << "Das Modem ist bereit. Es meldet sich mit:\nmodemsim"
                             << "modemsim" << both << "> AT\nAT\nOK\n> ATI\nATI\nmodemsim\nOK\n";
    // Without echo the dialogue goes straight from the sent line to the reply, and the small ok
    // must count although it arrives in pieces.
    QTest::newRow("no echo, lower case, in pieces")
        << QStringList{"--echo", "0", "--lowercase", "--split", "100"} << ready
        << "Das Modem ist bereit. Es meldet sich mit:\nmodemsim"
        << "modemsim" << both << "> AT\nok\n> ATI\nmodemsim\nok\n";
    // The OK to AT alone decides that the modem is ready; a refused ATI costs just the
    // identification.
    QTest::newRow("ATI refused")
        << QStringList{"--error-on", "2"} << ready
        << "Das Modem ist bereit: es antwortet auf AT mit OK. Auf ATI gibt es keine Auskunft."
        << "" << both << "> AT\nAT\nOK\n> ATI\nATI\nERROR\n";
    // Without an OK to AT the test stops there: ATI is not sent, here and in the three rows that
    // follow.
    QTest::newRow("silent") << QStringList{"--silent"} << int(ModemTestOutcome::Silent) << Silent
                            << "" << QStringList{"AT"} << "> AT\n";
    // ERROR is a proper modem reply, so the advice is to switch the modem off and on, not to check
    // the line settings as for garbage.
    QTest::newRow("AT refused")
        << QStringList{"--error-on", "1"} << int(ModemTestOutcome::NoOk)
        << "Das Modem antwortet auf AT mit ERROR. Schalten Sie es aus und wieder ein und "
           "versuchen Sie es noch einmal."
        << "" << QStringList{"AT"} << "> AT\nAT\nERROR\n";
    QTest::newRow("garbage") << QStringList{"--garbage-on", "1"} << int(ModemTestOutcome::NoOk)
                             << NoOk << "" << QStringList{"AT"} << "";
    QTest::newRow("endless bytes") << QStringList{"--babble-on", "1"} << int(ModemTestOutcome::NoOk)
                                   << NoOk << "" << QStringList{"AT"} << "";
    // The simulator quits on the second command, after AT has been answered. The diagnosis names
    // the device, whose path is known only when the simulator runs, so the test fills it in.
    QTest::newRow("vanishes") << QStringList{"--exit-on", "2"} << int(ModemTestOutcome::Vanished)
                              << ""
                              << "" << QStringList{"AT", "ATI"} << "";
}

void ModemTestTest::againstTheSimulator() {
    QFETCH(QStringList, options);
    QFETCH(int, outcome);
    QFETCH(QString, diagnosis);
    QFETCH(QString, identification);
    QFETCH(QStringList, commands);
    QFETCH(QString, dialogue);

    ModemSim sim(options);
    QVERIFY(sim.Start());
    Rig rig;
    rig.MapCom2(sim.Device());
    const ModemTestResult result = rig.Run();

    QCOMPARE(int(result.Outcome), outcome);
    if (outcome == int(ModemTestOutcome::Vanished)) {
        diagnosis = "Die Verbindung zum Gerät " + sim.Device() +
                    " ist abgerissen. Ist das Modem noch angeschlossen und eingeschaltet?";
    }
    QCOMPARE(result.Diagnosis, diagnosis);
    QCOMPARE(result.Identification, identification);
    if (!dialogue.isEmpty()) {
        QCOMPARE(rig.dialogue, dialogue);
    }
    // The window saw the dialogue grow to what it is now.
    QVERIFY(!rig.shown.isEmpty());
    // shown collects the text of each DialogueChanged signal. The last one must equal the final
    // dialogue, or the window would be left with an outdated text.
    QCOMPARE(rig.shown.last(), rig.dialogue);
    // Never more than a window can show, whatever the device sends.
    QVERIFY2(rig.dialogue.size() < 10000, qPrintable(QString::number(rig.dialogue.size())));
    QVERIFY(!rig.port->IsOpen());
    // A simulator that has quit cannot report the closing of the port, so this row is left out.
    if (outcome != int(ModemTestOutcome::Vanished)) {
        QVERIFY(sim.WaitForEvent("port", 2));
        QCOMPARE(sim.Events("port").last().value("state").toString(), QString("closed"));
    }
    // Two commands at most, and never a dial.
    QCOMPARE(sim.Commands(), commands);
    QCOMPARE(sim.Events("dial").size(), 0);
}

void ModemTestTest::missingDevice() {
    Rig rig;
    // A path inside the temporary directory that is not created, so the test does not depend on
    // the devices of the machine it runs on.
    const QString gone = rig.dir.File("ttyUSB0");
    rig.MapCom2(gone);
    const ModemTestResult result = rig.Run();
    QCOMPARE(result.Outcome, ModemTestOutcome::DeviceMissing);
    QCOMPARE(
        result.Diagnosis,
        "Das Gerät " + gone + " gibt es nicht. Ist das Modem angeschlossen und eingeschaltet?");
    // Nothing was sent, so the dialogue is empty and the diagnosis is all the user gets.
    QCOMPARE(rig.dialogue, QString());
}

void ModemTestTest::deviceInUse() {
    ModemSim sim;
    QVERIFY(sim.Start());
    Rig rig;
    rig.MapCom2(sim.Device());
    QtSerialPort other;
    other.Configure(PortConfigFor(rig.Mapped(Line())).value_or(PortConfig{}));
    QCOMPARE(other.Open(), OpenResult::Opened);

    // The other program's lock, as Qt's serial port keeps it for a device outside /dev.
    const QString lock = "/var/lock/LCK.." + QString(sim.Device()).replace('/', '_');
    QVERIFY2(QFile::exists(lock), qPrintable(lock));

    const ModemTestResult result = rig.Run();
    QCOMPARE(result.Outcome, ModemTestOutcome::DeviceInUse);
    QCOMPARE(result.Diagnosis, QStringLiteral("Das Gerät %1 ist gesperrt. Die Sperrdatei %2 des "
                                              "Benutzers %3 sperrt den Anschluß für den Prozess "
                                              "%4, der noch läuft. Beenden Sie dieses Programm "
                                              "und versuchen Sie es noch einmal.")
                                   .arg(sim.Device(), lock, OwnUserName())
                                   .arg(QCoreApplication::applicationPid()));
    // The other program's port goes on working.
    QVERIFY(other.IsOpen());
    other.Write("AT\r");
    QVERIFY(sim.WaitForEvent("command"));
    QCOMPARE(sim.Commands(), QStringList{"AT"});
}

void ModemTestTest::noPermission() {
    if (::geteuid() == 0) {
        QSKIP("root opens a device whatever its permissions say");
    }
    PseudoTerminal pty;
    QVERIFY(pty.IsOk());
    // Mode 0 takes the rights from the owner too, so opening fails with a permission error even
    // though the pseudo terminal belongs to the user running the test.
    QVERIFY(::chmod(QFile::encodeName(pty.SlavePath()).constData(), 0) == 0);
    Rig rig;
    rig.MapCom2(pty.SlavePath());
    const ModemTestResult result = rig.Run();
    QCOMPARE(result.Outcome, ModemTestOutcome::NotPermitted);
    // With an empty name the text would fall back to $USER, and the check for the name below would
    // prove nothing.
    QVERIFY(!UserName().isEmpty());
    QCOMPARE(result.Diagnosis, NotPermittedText(pty.SlavePath(), UserName()));
    QVERIFY2(result.Diagnosis.contains("\n    sudo adduser " + UserName() + " dialout\n"),
             qPrintable(result.Diagnosis));
}

void ModemTestTest::notATerminal() {
    Rig rig;
    rig.dir.Write("notatty", "x");
    rig.MapCom2(rig.dir.File("notatty"));
    const ModemTestResult result = rig.Run();
    QCOMPARE(result.Outcome, ModemTestOutcome::OpenFailed);
    QCOMPARE(result.Diagnosis,
             "Das Gerät " + rig.dir.File("notatty") +
                 " lässt sich nicht als serieller Anschluß öffnen. Prüfen Sie unter "
                 "\"Anschlüsse...\", ob der Pfad stimmt.");
}

void ModemTestTest::cancelStopsAtOnce() {
    ModemSim sim({"--silent"});
    QVERIFY(sim.Start());
    Rig rig;
    rig.MapCom2(sim.Device());
    rig.port = std::make_unique<QtSerialPort>();
    ModemTest test(*rig.state.Adapters.Clock, *rig.port);
    QTimer::singleShot(200, &test, [&] { test.Cancel(); });
    const ModemTestResult result = RunInRealTime(test, rig.Mapped(Line()), sim.Device());
    QCOMPARE(result.Outcome, ModemTestOutcome::Cancelled);
    QCOMPARE(result.Diagnosis, QString("Der Test wurde abgebrochen."));
    QVERIFY(!rig.port->IsOpen());
    QCOMPARE(test.Dialogue(), QString("> AT\n"));
    // A new run is not cancelled by the last one's cancel.
    rig.port->Close();
    ModemSim present;
    QVERIFY(present.Start());
    rig.MapCom2(present.Device());
    QCOMPARE(RunInRealTime(test, rig.Mapped(Line()), present.Device()).Outcome,
             ModemTestOutcome::Ready);
}

void ModemTestTest::incompleteSettingsOpenNothing() {
    ProgramState state;
    SimulatedTime time(state);
    ScriptedPort port(time.clock);
    ModemTest test(*state.Adapters.Clock, port);
    // No port, one that is none of COM1 to COM4, a list with nothing chosen.
    for (const Settings& line : {Line(""), Line("5"), Line("2", "")}) {
        port.Events.clear();
        const ModemTestResult result = RunToEnd(test, line, "/dev/ttyS1", time.clock);
        QCOMPARE(result.Outcome, ModemTestOutcome::SettingsIncomplete);
        QCOMPARE(result.Diagnosis, QString("Wählen Sie zuerst Com-Port, Baudrate, Datenbits, "
                                           "Parität und Stopbits aus!"));
        for (const ScriptedPort::Event& e : port.Events) {
            QVERIFY2(e.what != "open" && !e.what.startsWith("write:"), qPrintable(e.what));
        }
    }
}

void ModemTestTest::lineSettingsReachThePort_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("parity");
    QTest::addColumn<QString>("stopBits");
    QTest::addColumn<QString>("handshake");
    QTest::addColumn<QStringList>("events");
    // The settings string reads baud rate, parity letter, data bits, stop bits. Across the rows
    // the parity words become N, O, E, M and S, and the handshake becomes 0 for none, 1 for
    // Xon/Xoff, 2 for RTS/CTS and 3 for both. RTS is switched on in the two cases that use it, 2
    // and 3.
    QTest::newRow("Com1, none") << "1"
                                << "keine"
                                << "1"
                                << "kein"
                                << QStringList{"port:1", "settings:9600,N,7,1", "handshaking:0",
                                               "rts:0"};
    QTest::newRow("odd, Xon/Xoff")
        << "4"
        << "ungerade"
        << "2"
        << "Xon/Xoff" << QStringList{"port:4", "settings:9600,O,7,2", "handshaking:1", "rts:0"};
    QTest::newRow("even, RTS/CTS")
        << "3"
        << "gerade"
        << "1.5"
        << "RTS/CTS" << QStringList{"port:3", "settings:9600,E,7,1.5", "handshaking:2", "rts:1"};
    QTest::newRow("mark, both") << "2"
                                << "Markierung"
                                << "1"
                                << "RTS+Xon/Xoff"
                                << QStringList{"port:2", "settings:9600,M,7,1", "handshaking:3",
                                               "rts:1"};
    QTest::newRow("space") << "2"
                           << "Leerzeichen"
                           << "1"
                           << "kein"
                           << QStringList{"port:2", "settings:9600,S,7,1", "handshaking:0",
                                          "rts:0"};
}

void ModemTestTest::lineSettingsReachThePort() {
    QFETCH(QString, port);
    QFETCH(QString, parity);
    QFETCH(QString, stopBits);
    QFETCH(QString, handshake);
    QFETCH(QStringList, events);
    ProgramState state;
    SimulatedTime time(state);
    ScriptedPort scripted(time.clock);
    ModemTest test(*state.Adapters.Clock, scripted);
    const Settings line = Line(port, "9600", "7", parity, stopBits, handshake);
    const ModemTestResult result = RunToEnd(test, line, "/dev/ttyS0", time.clock);
    QCOMPARE(result.Outcome, ModemTestOutcome::Ready);
    QStringList seen;
    for (const ScriptedPort::Event& e : scripted.Events) {
        seen << e.what;
    }
    events << "open"
           << "write:AT\r"
           << "write:ATI\r"
           << "close";
    QCOMPARE(seen, events);
}

void ModemTestTest::identificationOverSeveralLines() {
    ProgramState state;
    SimulatedTime time(state);
    ScriptedPort port(time.clock);
    port.OnCommand(
        "ATI", {{30, "\r\nU.S. Robotics 56K FAX EXT\r\n"}, {20, "Rev. 12.1.\x01\r\n\r\nOK\r\n"}});
    ModemTest test(*state.Adapters.Clock, port);
    const ModemTestResult result = RunToEnd(test, Line(), "/dev/ttyS1", time.clock);
    QCOMPARE(result.Outcome, ModemTestOutcome::Ready);
    QCOMPARE(result.Identification, QString("U.S. Robotics 56K FAX EXT\nRev. 12.1.<01>"));
    QCOMPARE(test.Dialogue(),
             QString("> AT\nAT\nOK\n> ATI\nATI\nU.S. Robotics 56K FAX EXT\nRev. 12.1.<01>\nOK\n"));
}

void ModemTestTest::permissionTextNamesTheUser_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("command");
    QTest::newRow("plain") << "hans"
                           << "sudo adduser hans dialout";
    // Dot and dash mean nothing special to the shell inside a word, so the name stays without
    // quotes.
    QTest::newRow("with dot and dash") << "anna.m-1"
                                       << "sudo adduser anna.m-1 dialout";
    // Names a directory service may hand out: quoted so the shell takes them as one word.
    QTest::newRow("blank") << "hans meier"
                           << "sudo adduser 'hans meier' dialout";
    // A single quote cannot stand inside single quotes. The quoting is therefore closed after the
    // o, an escaped quote follows, and a new quoted part begins: 'o'\''neil$(x)'. Inside the
    // quotes the shell leaves $(x) as plain text.
    QTest::newRow("quote and dollar") << "o'neil$(x)"
                                      << "sudo adduser 'o'\\''neil$(x)' dialout";
    // Without a name the command contains $USER unquoted, and the user's own shell puts the name
    // in.
    QTest::newRow("unknown") << ""
                             << "sudo adduser $USER dialout";
}

void ModemTestTest::permissionTextNamesTheUser() {
    QFETCH(QString, user);
    QFETCH(QString, command);
    // The complete text is compared, including the line breaks and four blanks that set the
    // command apart on a line of its own.
    QCOMPARE(NotPermittedText("/dev/ttyUSB0", user),
             "Sie dürfen das Gerät /dev/ttyUSB0 nicht benutzen. Unter Linux dürfen das nur "
             "Mitglieder der Gruppe dialout. Nehmen Sie sich mit dem Befehl\n    " +
                 command +
                 "\nin die Gruppe auf, melden Sie sich danach ab und wieder an und versuchen "
                 "Sie es noch einmal.");
}

QTEST_MAIN(ModemTestTest)
#include "tst_modemtest.moc"
