// SPDX-License-Identifier: GPL-3.0-or-later
// The real binary from the command line with data files that are not what the program wrote: a
// settings file it cannot read sends nothing, and another user's link at the log or the book is
// told of and left alone. Links of another user need two real accounts (root and "nobody").

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "storage/log.h"
#include "storage/recipients.h"
#include "storage/settings.h"
#include "support/foreignuser.h"
#include "support/modemsim.h"
#include "support/permissions.h"
#include "support/plantedfile.h"
#include "support/process.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

const QString Accepted = QStringLiteral("Funkruf wurde angenommen");
const QString NotFollowed =
    QStringLiteral(", und Rufblitz folgt keinem Link eines anderen Benutzers");
const QByteArray Quick = "[Modem]\r\nInitstring=ATDP\r\nPauseRuf=0\r\n";

QStringList Entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                               QDir::NoDotAndDotDot);
}

}  // namespace

class DataFilesTest : public QObject {
    Q_OBJECT

  private slots:
    void unreadableSettingsSendNothing_data();
    void unreadableSettingsSendNothing();
    void otherUsersLinkIsToldAndLeftAlone_data();
    void otherUsersLinkIsToldAndLeftAlone();
};

// The settings of the report (COM3 on /dev/ttyUSB7), in a file the program cannot read:
// paging with the defaults would go out through COM2.
void DataFilesTest::unreadableSettingsSendNothing_data() {
    PlantedFile::AddRowsWithReasons("over 1 MiB", 1024);
    QTest::newRow("no permission") << "no permission"
                                   << "die Berechtigung zum Lesen fehlt";
}

void DataFilesTest::unreadableSettingsSendNothing() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    // Root reads any file: a file it may not read needs the other user to run the program.
    const bool asOther = kind == "no permission" && ::geteuid() == 0;
    if (const QString why = asOther ? WhyNoOtherUser() : PlantedFile::WhyNot(kind);
        !why.isEmpty()) {
        QSKIP(qPrintable(why));
    }
    ModemSim sim({"--dial-delay", "50"});
    QVERIFY(sim.Start());
    // The simulator as COM2, the default port: a page with defaults would reach it.
    const QByteArray settings =
        Quick + "[Modem]\r\nPort=3\r\n[Ports]\r\nCOM2=" + QFile::encodeName(sim.Device()) +
        "\r\nCOM3=/dev/ttyUSB7\r\n[Notizen]\r\n" + QByteArray(1024 * 1024, ';') + "\r\n";
    UnprivilegedDir unprivileged;
    TempProgramDir planted;
    PlantedFile thing;
    QString home = planted.Path();
    if (kind == "no permission") {
        QVERIFY(unprivileged.IsValid());
        home = unprivileged.Path();
        QVERIFY(unprivileged.Write(SettingsFileName, settings));
        QVERIFY(::chmod(QFile::encodeName(unprivileged.File(SettingsFileName)).constData(), 0200) ==
                0);
    } else {
        QVERIFY(thing.Plant(planted, SettingsFileName, kind, settings));
    }
    const QString ini = QDir(home).filePath(SettingsFileName);
    const QStringList before = Entries(home);

    const QStringList args{"/#R:1234567M:112"};
    const Outcome o = asOther ? RunRufblitzAsOtherUser(home, args) : RunRufblitz(home, args);
    QCOMPARE(o.status, 2);
    QCOMPARE(o.out, QString());
    QCOMPARE(o.told, QStringList{"Die Einstellungen in " + ini +
                                 " können nicht gelesen werden: " + reason.arg(home) +
                                 ". Es wird nichts gesendet; prüfen Sie die Datei und starten "
                                 "Sie Rufblitz noch einmal."});
    QCOMPARE(sim.Commands(), QStringList());
    // No log record, no trace, and the settings as they were.
    QCOMPARE(Entries(home), before);
    if (kind != "no permission") {
        QVERIFY2(thing.Changes().isEmpty(), qPrintable(thing.Changes()));
    }
}

// A link of another user at the log or the book: the user hears of it first, the file it leads to
// keeps every byte, and the program goes on without the log or the book.
void DataFilesTest::otherUsersLinkIsToldAndLeftAlone_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("thereafter");
    QTest::newRow("log") << LogFileName << QStringList{"/#R:1234567M:112"} << 0 << Accepted + "\n"
                         << "Die Logdatei"
                         << "Der Ruf konnte nicht in die Logdatei eingetragen werden!";
    QTest::newRow("recipient book")
        << RecipientBookFileName << QStringList{"/Meier"} << 2 << QString() << "Das Empfängerbuch"
        << "Kein Empfänger mit dem Namen Meier gefunden!";
}

void DataFilesTest::otherUsersLinkIsToldAndLeftAlone() {
    QFETCH(QString, file);
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, what);
    QFETCH(QString, thereafter);
    if (!WhyNoOtherUser().isEmpty()) {
        QSKIP(qPrintable(WhyNoOtherUser()));
    }
    ModemSim sim({"--dial-delay", "50", "--tone-delay", "10"});
    QVERIFY(sim.Start());
    TempProgramDir home;
    sim.WriteIni(home.Path(), 2, Quick);
    // What the link leads to: a book that knows Meier, a log with one record of its own.
    TempProgramDir elsewhere;
    const QString target = elsewhere.File(file);
    if (file == RecipientBookFileName) {
        QVERIFY(AddRecipient(target, "Meier", "5555555", "112") == 1);
    } else {
        LogRecord record{"", "", "", "Funkruf wurde angenommen", "112"};
        QVERIFY(AppendLogRecord(target, record, "Anderer", QDateTime::currentDateTime()));
    }
    const QByteArray content = elsewhere.Read(file);
    const QString link = home.File(file);
    QVERIFY(QFile::link(target, link));
    QVERIFY(GiveToOtherUser(link));

    const Outcome o = RunRufblitz(home.Path(), args);
    QCOMPARE(o.status, status);
    QCOMPARE(o.out, out);
    QCOMPARE(o.told, (QStringList{what + " " + link +
                                      " wird weder gelesen noch geschrieben: die Datei ist ein "
                                      "symbolischer Link des Benutzers nobody" +
                                      NotFollowed + ".",
                                  thereafter}));
    QCOMPARE(sim.Commands().isEmpty(), status == 2);
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(elsewhere.Read(file), content);
}

QTEST_GUILESS_MAIN(DataFilesTest)
#include "tst_datafiles.moc"
