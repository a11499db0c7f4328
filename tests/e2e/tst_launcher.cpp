// SPDX-License-Identifier: GPL-3.0-or-later
// A launcher as the user meets it: placed through the real main window and icon dialog, then
// started by its Exec line as a desktop would start it (without our environment), against the
// modem simulator. This test is built beside the rufblitz binary, so the launcher it places
// runs the real program.

#include <QComboBox>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "common/programstate.h"
#include "dialogs/frmgruppe.h"
#include "platform/launcherstore.h"
#include "platform/paths.h"
#include "platform/xdg.h"
#include "shell/hauptform.h"
#include "storage/log.h"
#include "storage/recipients.h"
#include "support/desktopentry.h"
#include "support/modemsim.h"
#include "support/process.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

const QStringList DataFiles{"Rufblitz.INI", "EMPFANG.RBX", "LOG.DAT"};

// The one launcher in the applications folder, parsed by the Desktop Entry rules.
QStringList PlacedExec() {
    const QDir folder(XdgDataHome() + "/applications");
    const QStringList files = folder.entryList({"*.desktop"}, QDir::Files);
    if (files.size() != 1) {
        return {};
    }
    const Launcher launcher = ReadLauncher(folder.filePath(files.first()));
    const std::optional<QStringList> exec = ParseExec(launcher.keys.value("Exec"));
    return exec.value_or(QStringList());
}

// Starts `exec` as the desktop does: no RUFBLITZ_HOME, no display, a runtime folder of its own.
Finished RunExec(const QStringList& exec) {
    QTemporaryDir runtime;
    QProcessEnvironment env = ProgramEnvironment(QString(), runtime.path());
    env.remove("RUFBLITZ_HOME");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(exec.first(), exec.mid(1));
    return WaitForEnd(p, 60000);
}

QStringList ExistingDataFiles(const QString& dir) {
    QStringList found;
    for (const QString& name : DataFiles) {
        if (QFileInfo::exists(QDir(dir).filePath(name))) {
            found << name;
        }
    }
    return found;
}

}  // namespace

class LauncherTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        xdg_ = std::make_unique<PrivateXdgHomes>();
        home_ = std::make_unique<TempProgramDir>();
        // "Hans Meier" sorts before "Meier" and contains it.
        AddRecipient(home_->File(RecipientBookFileName), "Hans Meier", "3333333", "3");
        AddRecipient(home_->File(RecipientBookFileName), "Meier", "5555555", "5");
        sim_ = std::make_unique<ModemSim>(QStringList{"--dial-delay", "50", "--tone-delay", "5"});
        QVERIFY(sim_->Start());
        sim_->WriteIni(home_->Path(), 2, "[Modem]\r\nInitstring=ATDP\r\nPauseRuf=0\r\n");
        qputenv("RUFBLITZ_HOME", home_->Path().toLocal8Bit());
    }
    void cleanup() {
        qunsetenv("RUFBLITZ_HOME");
        sim_.reset();
        home_.reset();
        xdg_.reset();
    }

    void placedLauncherPagesItsRecipient() {
        const QStringList besideBefore = ExistingDataFiles(ExecutableDirectory());
        const QStringList exec = PlaceThroughTheWindows("Meier");
        QVERIFY2(exec.size() >= 2, qPrintable(exec.join(" | ")));
        QCOMPARE(exec.last(), QStringLiteral("/Meier"));

        qunsetenv("RUFBLITZ_HOME");
        const Finished f = RunExec(exec);
        QVERIFY2(f.inTime && f.status == 0, qPrintable(f.err));
        QCOMPARE(f.out, QStringLiteral("Funkruf wurde angenommen\n"));
        QCOMPARE(sim_->Commands(),
                 (QStringList{"ATZ", "ATDP016815555555;", "ATDT#;", "ATDT5#;", "ATH0"}));
        const QList<LogRecord> log = ReadLog(home_->File(LogFileName));
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.first().Name.trimmed(), QStringLiteral("Meier"));
        // Nothing was made beside the executable.
        QCOMPARE(ExistingDataFiles(ExecutableDirectory()), besideBefore);
    }

    // A group's launcher pages each member with the message stored for them.
    void placedLauncherPagesAGroup() {
        const QByteArray ini = home_->Read("Rufblitz.INI");
        home_->Write("Rufblitz.INI", ini + "[Gruppen]\r\nBereitschaft=Meier;Hans Meier\r\n");
        const QStringList exec = PlaceThroughTheWindows("Bereitschaft (Gruppe)");
        QVERIFY2(exec.size() >= 2, qPrintable(exec.join(" | ")));
        QCOMPARE(exec.last(), QStringLiteral("/Bereitschaft"));

        qunsetenv("RUFBLITZ_HOME");
        const Finished f = RunExec(exec);
        QVERIFY2(f.inTime && f.status == 0, qPrintable(f.err));
        QCOMPARE(f.out, QStringLiteral("Meier: Funkruf wurde angenommen\n"
                                       "Hans Meier: Funkruf wurde angenommen\n"));
        QCOMPARE(sim_->Commands(),
                 (QStringList{"ATZ", "ATDP016815555555;", "ATDT#;", "ATDT5#;", "ATH0", "ATZ",
                              "ATDP016813333333;", "ATDT#;", "ATDT3#;", "ATH0"}));
        QCOMPARE(ReadLog(home_->File(LogFileName)).size(), 2);
    }

    void programInAFolderWithBlankSlash() {
        // A program under ".../pd /bin" is run whole, not as ".../pd".
        QTemporaryDir folder;
        const QString program = folder.path() + "/pd /bin/rufblitz";
        QVERIFY(QDir().mkpath(folder.path() + "/pd /bin"));
        QVERIFY(QFile::link(QStringLiteral(RUFBLITZ_BINARY), program));
        LauncherStore store;
        QCOMPARE(store.CreateGroup("Rufblitz"), QString());
        QCOMPARE(store.AddLauncher("Rufblitz", ItemTitle("Meier"),
                                   ItemArguments(folder.path() + "/pd /bin", "Meier")),
                 QString());
        const QStringList exec = PlacedExec();
        QCOMPARE(exec.mid(exec.size() - 2), (QStringList{program, "/Meier"}));

        const Finished f = RunExec(exec);
        QVERIFY2(f.inTime && f.status == 0, qPrintable(f.err));
        QCOMPARE(sim_->Commands().mid(0, 2), (QStringList{"ATZ", "ATDP016815555555;"}));
    }

  private:
    // Picks `entry` in the main window's list and places its launcher with "Icon ablegen..." and
    // the icon dialog's OK; returns the placed launcher's Exec line.
    QStringList PlaceThroughTheWindows(const QString& entry) {
        ProgramState state;
        state.Paths.ProgramDirectory = ProgramDirectory();
        Hauptform main(state);
        main.Load();
        auto* names = main.findChild<QComboBox*>("cboName");
        const int index = names->findText(entry, Qt::MatchExactly);
        if (index < 0) {
            qWarning("%s is not in the list", qPrintable(entry));
            return {};
        }
        names->setCurrentIndex(index);
        main.ChooseRecipient(index);
        // The dialog opens on this event loop, not in one of its own.
        main.PlaceIcon();
        QPointer<FrmGruppe> dialog;
        WaitFor([&dialog] {
            dialog = qobject_cast<FrmGruppe*>(QApplication::activeModalWidget());
            return dialog != nullptr;
        });
        if (dialog == nullptr) {
            qWarning("the icon dialog did not open");
            return {};
        }
        dialog->findChild<QPushButton*>("cmdOK")->click();
        WaitFor([&dialog] { return dialog == nullptr || !dialog->isVisible(); });
        return PlacedExec();
    }

    std::unique_ptr<PrivateXdgHomes> xdg_;
    std::unique_ptr<TempProgramDir> home_;
    std::unique_ptr<ModemSim> sim_;
};

QTEST_MAIN(LauncherTest)
#include "tst_launcher.moc"
