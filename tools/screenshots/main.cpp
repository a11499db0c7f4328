// SPDX-License-Identifier: GPL-3.0-or-later
// Opens every window of Rufblitz with sample data and saves a picture of each into the folder
// given as the first argument. The transmission window is taken during a call to the modem
// simulator.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

#include "common/programstate.h"
#include "dialogs/frmanschluesse.h"
#include "dialogs/frmempfaenger.h"
#include "dialogs/frmgruppe.h"
#include "dialogs/frminfo.h"
#include "dialogs/frmlogdat.h"
#include "dialogs/frmmodemtest.h"
#include "dialogs/frmoption.h"
#include "dialogs/frmrufgruppen.h"
#include "dialogs/frmsenden.h"
#include "dialogs/frmumbuchen.h"
#include "platform/launcherstore.h"
#include "platform/serialdevices.h"
#include "shell/hauptform.h"
#include "shell/program.h"
#include "shell/windows.h"
#include "storage/log.h"
#include "storage/recipients.h"
#include "storage/settings.h"
#include "support/modemsim.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

// Set once in main before the first picture and read by Save.
QString outDir;
// Counts pictures that could not be written. The run goes on after a failure, and main turns a
// count above zero into exit status 1.
int failures = 0;

// Grabs the widget as it is now and writes it as a PNG. The path goes to stdout only after a
// successful save, so the output lists exactly the pictures written.
void Save(QWidget* window, const QString& name) {
    // Lets pending layout and paint events run first, so that a window just shown is complete in
    // the picture.
    QApplication::processEvents();
    const QString path = QDir(outDir).filePath(name + ".png");
    if (!window->grab().save(path)) {
        std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(path));
        ++failures;
        return;
    }
    std::printf("%s\n", qPrintable(path));
}

// Shows a modal dialog, saves its picture once it is up, and closes it again.
void Modal(QDialog& dialog, const QString& name) {
    // Set before exec, which blocks: the timer fires inside the dialog's own event loop. With the
    // dialog as context object, it cannot fire once the dialog is gone.
    QTimer::singleShot(300, &dialog, [&dialog, name] {
        Save(&dialog, name);
        dialog.done(QDialog::Rejected);
    });
    dialog.exec();
}

void FillSamples(const ProgramState& state) {
    AddRecipient(state.Paths.BookPath(), "Meier", "1234567", "112");
    AddRecipient(state.Paths.BookPath(), "Müller", "2345678", "0815");
    AddRecipient(state.Paths.BookPath(), "Schmidt", "3456789", "(0)-U 42");
    AddRecipient(state.Paths.BookPath(), "Hans Meier", "4567890", "");
    const QList<std::pair<QString, QString>> calls = {
        {"Meier", "Funkruf wurde angenommen"},   {"Müller", "Gegenstelle war besetzt!"},
        {"Müller", "Funkruf wurde angenommen"},  {"1234567", "Modem antwortete nicht!"},
        {"Schmidt", "Funkruf wurde angenommen"},
    };
    QDateTime when(QDate(2026, 12, 21), QTime(9, 12, 5));
    for (const auto& [name, result] : calls) {
        LogRecord record;
        record.Result = result;
        record.Message = "112";
        AppendLogRecord(state.Paths.LogPath(), record, name, when);
        when = when.addSecs(2437);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(outDir);
    ApplyProgramLook();

    TempProgramDir dir;
    ModemSim sim({"--dial-delay", "60000"});
    if (!sim.Start()) {
        std::fprintf(stderr, "screenshots: the modem simulator did not start\n");
        return 1;
    }
    sim.WriteIni(dir.Path(), 2,
                 "[Modem]\r\nPort=2\r\n[Gruppen]\r\nBereitschaft=Meier;M\xFCller\r\n");
    ProgramState state;
    state.Paths.ProgramDirectory = dir.Path();
    LoadSettings(state.Paths.IniPath(), state.Settings);
    FillSamples(state);

    Hauptform main(state);
    main.Load();
    auto* names = main.findChild<QComboBox*>("cboName");
    main.ChooseRecipient(names->findText("Meier"));
    names->setCurrentIndex(names->findText("Meier"));
    Save(&main, "hauptform");

    {
        // The transmission window while it waits for the dial to be answered.
        FrmSenden window(state, PageRequest{"1234567", "0815", false, "Meier"}, &main);
        QTimer::singleShot(2500, &window, [&window] {
            Save(&window, "frmsenden");
            if (auto* cancel = window.findChild<QWidget*>("cmdAbbrechen")) {
                QMetaObject::invokeMethod(cancel, "click");
            }
        });
        window.exec();
    }
    {
        FrmEmpfaenger book(state, &main);
        QTimer::singleShot(300, &book, [&book] {
            if (auto* list = book.findChild<QComboBox*>("cboName")) {
                list->setCurrentIndex(list->findText("Müller"));
                list->activated(list->currentIndex());
            }
        });
        Modal(book, "frmempfaenger");
    }
    {
        auto* log = new FrmLogDat(state, &main);
        log->show();
        Save(log, "frmlogdat");
        log->close();
    }
    {
        FrmOption options(state, &main);
        Modal(options, "frmoption");
    }
    {
        // Once the simulator has answered AT and ATI.
        FrmModemtest test(state, state.Settings, sim.Device(), &main);
        QTimer::singleShot(1500, &test, [&test] {
            Save(&test, "frmmodemtest");
            test.done(QDialog::Rejected);
        });
        test.exec();
    }
    {
        FrmAnschluesse ports(state, FindSerialDevices(), &main);
        Modal(ports, "frmanschluesse");
    }
    {
        FrmRufgruppen groups(state, &main);
        Modal(groups, "frmrufgruppen");
    }
    {
        FrmUmbuchen rereg(state, &main);
        Modal(rereg, "frmumbuchen");
    }
    {
        FrmInfo about(state, &main);
        Modal(about, "frminfo");
    }
    {
        LauncherStore launchers;
        FrmGruppe icons(state, launchers, &main);
        Modal(icons, "frmgruppe");
    }
    return failures == 0 ? 0 : 1;
}
