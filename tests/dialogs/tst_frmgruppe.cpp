// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "common/helpcontext.h"
#include "common/programstate.h"
#include "common/twips.h"
#include "dialogs/frmgruppe.h"
#include "platform/launcherstore.h"
#include "platform/paths.h"
#include "platform/xdg.h"
#include "support/desktopentry.h"
#include "support/dialogsupport.h"
#include "support/fakemainwindow.h"
#include "support/testsupport.h"

using namespace rufblitz;
using namespace rufblitz::test;

namespace {

// The real store, telling what it was asked to do and the mouse pointer of the moment.
class RecordingStore final : public LauncherStore {
  public:
    QStringList Calls;
    QList<int> Cursors;
    mutable int ListsRead = 0;
    mutable QList<int> ListCursors;

    QStringList Groups() const override {
        ++ListsRead;
        ListCursors.append(Cursor());
        return LauncherStore::Groups();
    }
    QString CreateGroup(const QString& name) override {
        Calls.append("CreateGroup(" + name + ")");
        Cursors.append(Cursor());
        return LauncherStore::CreateGroup(name);
    }
    QString AddLauncher(const QString& group, const QString& title,
                        const QStringList& arguments) override {
        Calls.append("AddLauncher(" + group + ", " + title + ", " + arguments.join(" | ") + ")");
        Cursors.append(Cursor());
        return LauncherStore::AddLauncher(group, title, arguments);
    }

  private:
    // Looks only at the application-wide override cursor; -1 means none is set, which keeps that
    // case apart from the shapes, whose values start at 0.
    static int Cursor() {
        const QCursor* c = QApplication::overrideCursor();
        return c == nullptr ? -1 : int(c->shape());
    }
};

// Makes each of `groups` in the store, as earlier icons would have.
void MakeGroups(const QStringList& groups) {
    for (const QString& group : groups) {
        QCOMPARE(LauncherStore().CreateGroup(group), QString());
    }
}

// Types `text` key by key; keyClicks takes only ASCII.
void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        // In "Zubehör" the ö is U+00F6, or 246, so it takes the other branch while the remaining
        // letters go through keyClick.
        if (c.unicode() < 128) {
            QTest::keyClick(widget, char(c.unicode()));
        } else {
            // The key code is unknown, but a line edit inserts the text carried by the event, so
            // the character still arrives.
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// Every file below `root`, relative to it.
QStringList FilesBelow(const QString& root) {
    QStringList files;
    // Hidden files count too, so a stray dot file would be noticed. Directories are not listed, so
    // a tree of empty folders gives an empty result.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(QDir(root).relativeFilePath(it.next()));
    }
    // The iterator promises no order; sorting lets callers compare with a fixed list and address
    // files by index.
    files.sort();
    return files;
}

}  // namespace

class FrmGruppeTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { home_ = qgetenv("HOME"); }
    void init();
    void cleanup();

    void hasItsElements();
    void groupListShowsTheStoresGroups_data();
    void groupListShowsTheStoresGroups();
    void callsInOrder_data();
    void callsInOrder();
    void enterChoosesOk();
    void cancelSendsNothing_data();
    void cancelSendsNothing();

    void launcherForRecipient_data();
    void launcherForRecipient();
    void hostileNamesStartExactlyThatName_data();
    void hostileNamesStartExactlyThatName();
    void groupsComeBackInTheList();
    void launcherThatCannotBeWrittenIsTold_data();
    void launcherThatCannotBeWrittenIsTold();
    void programInRootDirectory();

  private:
    // Replaces the dialog held so far. The new one is constructed before the old one is destroyed,
    // so pointers to the old widgets end here.
    void Open();
    // Types `group` into cboGruppen and clicks OK, with the dialog running modally.
    int PlaceWithGroup(const QString& group);

    QByteArray home_;
    std::unique_ptr<PrivateXdgHomes> xdg_;
    std::unique_ptr<ProgramState> state_;
    std::unique_ptr<FakeMainWindow> main_;
    std::unique_ptr<RecordingStore> store_;
    std::unique_ptr<FrmGruppe> dlg_;
};

void FrmGruppeTest::init() {
    xdg_ = std::make_unique<PrivateXdgHomes>();
    qunsetenv("RUFBLITZ_HOME");
    state_ = std::make_unique<ProgramState>();
    main_ = std::make_unique<FakeMainWindow>(*state_);
    main_->Name = QStringLiteral("Meier");
    store_ = std::make_unique<RecordingStore>();
}

void FrmGruppeTest::cleanup() {
    dlg_.reset();
    store_.reset();
    main_.reset();
    state_.reset();
    xdg_.reset();
    qputenv("HOME", home_);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void FrmGruppeTest::Open() {
    dlg_ = std::make_unique<FrmGruppe>(*state_, *store_, main_.get());
}

int FrmGruppeTest::PlaceWithGroup(const QString& group) {
    Open();
    // Must be queued before exec(), which blocks until the dialog closes. Capturing by reference
    // works because this function does not return before exec() does.
    Later([&] {
        auto* combo = dlg_->findChild<QComboBox*>("cboGruppen");
        // The field is preset with Rufblitz; without the selection the typed name would be added
        // to that text instead of replacing it.
        combo->lineEdit()->selectAll();
        TypeText(combo->lineEdit(), group);
        QTest::mouseClick(dlg_->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
    });
    return dlg_->exec();
}

void FrmGruppeTest::hasItsElements() {
    MakeGroups({"Zubehör", "Spiele"});
    const QStringList files = FilesBelow(xdg_->Path());
    Open();
    dlg_->show();
    QApplication::setActiveWindow(dlg_.get());
    QVERIFY(QTest::qWaitForWindowActive(dlg_.get()));

    QCOMPARE(dlg_->objectName(), QStringLiteral("frmGruppe"));
    QVERIFY(dlg_->windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(dlg_->size(), QSize(TwipsToPixelsX(4695), TwipsToPixelsY(1515)));
    QCOMPARE(dlg_->minimumSize(), dlg_->maximumSize());

    auto* frame = dlg_->findChild<QGroupBox*>("Frame3D1");
    auto* panel = dlg_->findChild<QFrame*>("Panel3D1");
    auto* combo = dlg_->findChild<QComboBox*>("cboGruppen");
    auto* explanation = dlg_->findChild<QPlainTextEdit*>("Text2");
    auto* ok = dlg_->findChild<QPushButton*>("cmdOK");
    auto* cancel = dlg_->findChild<QPushButton*>("cmdAbbrechen");
    QVERIFY(frame && panel && combo && explanation && ok && cancel);
    QCOMPARE(frame->geometry(), QRect(TwipsToPixelsX(60), TwipsToPixelsY(0), TwipsToPixelsX(4575),
                                      TwipsToPixelsY(1455)));
    // The list lies over its panel, beside it in the frame.
    QCOMPARE(combo->parentWidget(), panel->parentWidget());
    QCOMPARE(combo->pos() - panel->pos(), QPoint(TwipsToPixelsX(30), TwipsToPixelsY(30)));
    QCOMPARE(ok->pos(), QPoint(TwipsToPixelsX(3360), TwipsToPixelsY(240)));
    QCOMPARE(cancel->pos(), QPoint(TwipsToPixelsX(3360), TwipsToPixelsY(720)));
    QCOMPARE(explanation->pos(), QPoint(TwipsToPixelsX(120), TwipsToPixelsY(700)));

    QVERIFY(combo->isEditable());
    QCOMPARE(combo->currentText(), QStringLiteral("Rufblitz"));
    QCOMPARE(HelpContext(combo), 1003);
    QCOMPARE(ok->text(), QStringLiteral("&OK"));
    QVERIFY(ok->isDefault());
    QCOMPARE(cancel->text(), QStringLiteral("&Abbrechen"));
    QVERIFY(explanation->isVisible());
    QVERIFY(explanation->isReadOnly());
    QCOMPARE(explanation->toPlainText(),
             QStringLiteral("Wählen Sie die Programm-Gruppe aus, in der das Icon installiert wird. "
                            "Sie können hier auch eine neue Gruppe angeben."));
    QCOMPARE(explanation->palette().color(QPalette::Text), QColor(0x00, 0x00, 0x80));
    QCOMPARE(explanation->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // Tab order: cboGruppen, cmdOK, cmdAbbrechen, Text2, and round again.
    QTRY_COMPARE(QApplication::focusWidget(), combo);
    const QList<QWidget*> order = {ok, cancel, explanation, combo};
    for (QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    // Opening read the list once, with the pointer left alone, and changed nothing.
    QCOMPARE(store_->ListsRead, 1);
    QCOMPARE(store_->ListCursors, QList<int>{-1});
    QVERIFY(store_->Calls.isEmpty());
    QCOMPARE(FilesBelow(xdg_->Path()), files);
}

void FrmGruppeTest::groupListShowsTheStoresGroups_data() {
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("none yet") << QStringList{} << QStringList{};
    QTest::newRow("two groups") << QStringList{"Zubehör", "Spiele"}
                                << QStringList{"Spiele", "Zubehör"};
    QTest::newRow("order ignores case")
        << QStringList{"b", "A", "Ä", "c"} << QStringList{"A", "b", "c", "Ä"};
}

void FrmGruppeTest::groupListShowsTheStoresGroups() {
    QFETCH(QStringList, groups);
    QFETCH(QStringList, entries);
    MakeGroups(groups);
    Open();
    auto* combo = dlg_->findChild<QComboBox*>("cboGruppen");
    QCOMPARE(ItemTexts(combo), entries);
    QCOMPARE(combo->currentText(), QStringLiteral("Rufblitz"));
}

void FrmGruppeTest::callsInOrder_data() {
    QTest::addColumn<QStringList>("groups");  // in the store before the dialog opens
    QTest::addColumn<QString>("recipient");
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("creates");
    const QStringList both{"Zubehör", "Rufblitz"};
    QTest::newRow("new group") << QStringList{"Zubehör"} << "Meier"
                               << "Rufblitz" << true;
    QTest::newRow("existing group") << both << "Meier"
                                    << "Rufblitz" << false;
    QTest::newRow("existing, other entry") << both << "Meier"
                                           << "Zubehör" << false;
    // A part of a listed name is another group, so it is created.
    QTest::newRow("part of a name") << both << "Meier"
                                    << "Zube" << true;
    QTest::newRow("differs in case") << both << "Meier"
                                     << "zubehör" << true;
    QTest::newRow("taken as typed") << both << "Meier"
                                    << "Rufblitz " << true;
    QTest::newRow("no groups at all") << QStringList{} << "Meier"
                                      << "Rufblitz" << true;
    QTest::newRow("blanks inside, trailing dropped") << both << "Hans Meier   "
                                                     << "Rufblitz" << false;
}

void FrmGruppeTest::callsInOrder() {
    QFETCH(QStringList, groups);
    QFETCH(QString, recipient);
    QFETCH(QString, group);
    QFETCH(bool, creates);
    MakeGroups(groups);
    main_->Name = recipient;
    QCOMPARE(PlaceWithGroup(group), int(QDialog::Accepted));

    const QString name = recipient.trimmed();
    QStringList expected;
    if (creates) {
        expected << "CreateGroup(" + group + ")";
    }
    expected << "AddLauncher(" + group + ", Rufblitz-  " + name + ", " + ExecutableDirectory() +
                    "/rufblitz | /" + name + ")";
    QCOMPARE(store_->Calls, expected);
    QCOMPARE(store_->Cursors, QList<int>(expected.size(), int(Qt::WaitCursor)));
    QCOMPARE(store_->ListsRead, 1);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // The launcher is in the group of that name, blanks and tabs around it not counted.
    QVERIFY(LauncherStore().Groups().contains(group.trimmed()));
    const QStringList launchers = QDir(LauncherDirectory()).entryList({"*.desktop"});
    QCOMPARE(launchers.size(), 1);
    const Launcher launcher = ReadLauncher(LauncherDirectory() + "/" + launchers[0]);
    QCOMPARE(UnescapeDesktopString(launcher.keys.value("X-Rufblitz-Group")),
             std::optional<QString>(group.trimmed()));
}

void FrmGruppeTest::enterChoosesOk() {
    MakeGroups({"Zubehör"});
    Open();
    Later([&] {
        auto* combo = dlg_->findChild<QComboBox*>("cboGruppen");
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), "Pager");
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    });
    QCOMPARE(dlg_->exec(), int(QDialog::Accepted));
    QCOMPARE(store_->Calls.size(), 2);
    QCOMPARE(store_->Calls.first(), QStringLiteral("CreateGroup(Pager)"));
    // The typed name was not added to the list.
    QCOMPARE(dlg_->findChild<QComboBox*>("cboGruppen")->count(), 1);
}

void FrmGruppeTest::cancelSendsNothing_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("cmdAbbrechen") << false;
    QTest::newRow("Esc") << true;
}

void FrmGruppeTest::cancelSendsNothing() {
    QFETCH(bool, escape);
    Open();
    Later([&] {
        auto* combo = dlg_->findChild<QComboBox*>("cboGruppen");
        QTest::keyClicks(combo->lineEdit(), "Neu");
        if (escape) {
            QTest::keyClick(combo->lineEdit(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(dlg_->findChild<QPushButton*>("cmdAbbrechen"), Qt::LeftButton);
        }
    });
    QCOMPARE(dlg_->exec(), int(QDialog::Rejected));
    QVERIFY(store_->Calls.isEmpty());
    QCOMPARE(store_->ListsRead, 1);
    QVERIFY(FilesBelow(xdg_->Path()).isEmpty());
}

void FrmGruppeTest::launcherForRecipient_data() {
    QTest::addColumn<QString>("recipient");
    QTest::addColumn<QString>("nameLine");
    QTest::addColumn<QString>("fileName");
    // The file name is built from "rufblitz-", the group, a dash and the title. A blank becomes
    // _20, its hexadecimal code, so the two blanks in "Rufblitz-  Meier" give
    // "Rufblitz-_20_20Meier".
    QTest::newRow("Meier") << "Meier"
                           << "Name=Rufblitz-  Meier"
                           << "rufblitz-Rufblitz-Rufblitz-_20_20Meier.desktop";
    QTest::newRow("Hans Meier") << "Hans Meier"
                                << "Name=Rufblitz-  Hans Meier"
                                << "rufblitz-Rufblitz-Rufblitz-_20_20Hans_20Meier.desktop";
}

void FrmGruppeTest::launcherForRecipient() {
    QFETCH(QString, recipient);
    QFETCH(QString, nameLine);
    QFETCH(QString, fileName);
    const QString exe = ExecutableDirectory() + "/rufblitz";
    for (const QChar c : exe) {
        // The expected text below contains the program path verbatim, so none of these characters
        // may occur in it.
        if (QStringLiteral("\"`$\\% \t\n").contains(c)) {
            QSKIP("the build directory's name needs quoting; the hostile-name test covers that");
        }
    }
    main_->Name = recipient;
    QCOMPARE(PlaceWithGroup("Rufblitz"), int(QDialog::Accepted));

    // The literal list must stay in sorted order, since FilesBelow sorts. It also shows that
    // nothing else was written.
    QCOMPARE(FilesBelow(xdg_->Path()),
             QStringList({"config/menus/applications-merged/rufblitz-Rufblitz.menu",
                          "data/applications/" + fileName,
                          "data/desktop-directories/rufblitz-Rufblitz.directory"}));
    QFile launcher(xdg_->Path() + "/data/applications/" + fileName);
    QVERIFY(launcher.open(QIODevice::ReadOnly));
    // Compares the complete file, so a changed order of keys fails as well. Program and recipient
    // are quoted separately, which keeps "/Hans Meier" one argument in spite of its blank.
    QCOMPARE(QString::fromUtf8(launcher.readAll()),
             "[Desktop Entry]\n"
             "Type=Application\n" +
                 nameLine +
                 "\n"
                 "Exec=\"" +
                 exe + "\" \"/" + recipient +
                 "\"\n"
                 "Icon=rufblitz\n"
                 "Terminal=false\n"
                 "Categories=X-rufblitz-Rufblitz;\n"
                 "X-Rufblitz-Group=Rufblitz\n");

    QFile directory(xdg_->Path() + "/data/desktop-directories/rufblitz-Rufblitz.directory");
    QVERIFY(directory.open(QIODevice::ReadOnly));
    QCOMPARE(directory.readAll(), QByteArray("[Desktop Entry]\n"
                                             "Type=Directory\n"
                                             "Name=Rufblitz\n"
                                             "Icon=rufblitz\n"
                                             "X-Rufblitz-Group=Rufblitz\n"));
    QFile menu(xdg_->Path() + "/config/menus/applications-merged/rufblitz-Rufblitz.menu");
    QVERIFY(menu.open(QIODevice::ReadOnly));
    const QByteArray menuText = menu.readAll();
    // The document type freedesktop publishes for version 1.0 menu files.
    QVERIFY(
        menuText.startsWith("<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
                            " \"http://www.freedesktop.org/standards/menu-spec/"
                            "menu-1.0.dtd\">\n<Menu>\n"));
    // These two entries tie the three files together: the menu takes its title from the .directory
    // file and collects launchers by the category written into the .desktop file.
    QVERIFY(menuText.contains("<Directory>rufblitz-Rufblitz.directory</Directory>"));
    QVERIFY(menuText.contains("<Category>X-rufblitz-Rufblitz</Category>"));
}

// Each recipient has to come back as one unchanged argument. Only the last row varies the group,
// which must survive in the launcher while the file names stay harmless.
void FrmGruppeTest::hostileNamesStartExactlyThatName_data() {
    QTest::addColumn<QString>("recipient");
    QTest::addColumn<QString>("group");
    QTest::newRow("blank") << "Hans Meier"
                           << "Rufblitz";
    QTest::newRow("double quote") << "a\"b"
                                  << "Rufblitz";
    QTest::newRow("single quotes") << "'a' b'"
                                   << "Rufblitz";
    QTest::newRow("command substitution") << "$(rm -rf ~)"
                                          << "Rufblitz";
    QTest::newRow("variable") << "${HOME}$HOME"
                              << "Rufblitz";
    QTest::newRow("backquotes") << "`id`"
                                << "Rufblitz";
    QTest::newRow("backslash") << "back\\slash"
                               << "Rufblitz";
    // Left unescaped, this backslash would swallow the closing quote of the argument.
    QTest::newRow("backslash at the end") << "x\\"
                                          << "Rufblitz";
    QTest::newRow("escaped quote") << "\\\""
                                   << "Rufblitz";
    QTest::newRow("percent") << "100%"
                             << "Rufblitz";
    // In an Exec value a percent sign starts a field code and a literal one is written doubled, so
    // "%f" has to be stored as "%%f".
    QTest::newRow("field codes") << "%f %u %%"
                                 << "Rufblitz";
    QTest::newRow("line break") << "two\nlines"
                                << "Rufblitz";
    // A raw line break would end the value and make the rest a second Exec key; the key counts in
    // the test would then be 2.
    QTest::newRow("second key") << "x\nExec=/bin/sh\n[Desktop Entry]"
                                << "Rufblitz";
    QTest::newRow("CR and tab") << "a\r\tb"
                                << "Rufblitz";
    QTest::newRow("shell operators") << "a;b|c&d>e<f"
                                     << "Rufblitz";
    QTest::newRow("path") << "../../etc/x"
                          << "Rufblitz";
    // Only trailing blanks are dropped, so this one must still be there after the slash. No row
    // here ends in a blank, which is why the test can compare with the recipient as given.
    QTest::newRow("leading blank") << " Meier"
                                   << "Rufblitz";
    // Commas separate the fields of AddItem, so the name has to survive the command as well as the
    // file.
    QTest::newRow("commas") << "Meier, Hans,,"
                            << "Rufblitz";
    // The pair ")]" normally closes a command and must not cut this one short.
    QTest::newRow("brackets") << "a)]b("
                              << "Rufblitz";
    QTest::newRow("umlauts") << "Müller-Lüdenscheidt"
                             << "Rufblitz";
    QTest::newRow("hostile group") << "Meier"
                                   << "../../x\"$`\\%, y";
}

void FrmGruppeTest::hostileNamesStartExactlyThatName() {
    QFETCH(QString, recipient);
    QFETCH(QString, group);
    main_->Name = recipient;
    Open();
    Later([&] {
        dlg_->findChild<QComboBox*>("cboGruppen")->setEditText(group);
        QTest::mouseClick(dlg_->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
    });
    QCOMPARE(dlg_->exec(), int(QDialog::Accepted));

    // Exactly three files, each a plain name in its own folder.
    const QStringList files = FilesBelow(xdg_->Path());
    // Checked before the loop, which reads files[0] to files[2].
    QCOMPARE(files.size(), 3);
    // Folders and suffixes match the sorted file list by index: menu, launcher, directory entry.
    const QStringList folders = {"config/menus/applications-merged", "data/applications",
                                 "data/desktop-directories"};
    const QStringList suffixes = {".menu", ".desktop", ".directory"};
    for (int i = 0; i < 3; ++i) {
        // Cuts off the folder and its slash: "data/applications" has 17 characters, so the name
        // starts at index 18.
        const QString name = files[i].mid(folders[i].size() + 1);
        QVERIFY2(files[i].startsWith(folders[i] + "/"), qPrintable(files[i]));
        QVERIFY2(!name.contains('/') && name.startsWith("rufblitz-") && name.endsWith(suffixes[i]),
                 qPrintable(files[i]));
        for (const QChar c : name.chopped(suffixes[i].size())) {
            // isLetterOrNumber() also accepts letters such as ü, so the limit of 128 is needed to
            // allow ASCII only.
            QVERIFY2((c.isLetterOrNumber() && c.unicode() < 128) || c == '-' || c == '_',
                     qPrintable(files[i]));
        }
    }

    const Launcher launcher = ReadLauncher(xdg_->Path() + "/" + files[1]);
    QVERIFY2(launcher.wellFormed, launcher.bytes.constData());
    QCOMPARE(launcher.keys.count("Exec"), 1);
    QCOMPARE(launcher.keys.count("Name"), 1);
    QCOMPARE(launcher.keys.count("Type"), 1);
    // The set drops repeated keys, so equal sizes mean that no key occurs twice, whatever its
    // name.
    QCOMPARE(launcher.keys.size(),
             QSet<QString>(launcher.keys.keyBegin(), launcher.keys.keyEnd()).size());

    const std::optional<QStringList> arguments = ParseExec(launcher.keys.value("Exec"));
    QVERIFY2(arguments.has_value(), qPrintable(launcher.keys.value("Exec")));
    // Exactly two arguments: a recipient that was split at a blank or quote would give more.
    QCOMPARE(*arguments, QStringList({ExecutableDirectory() + "/rufblitz", "/" + recipient}));
    QCOMPARE(UnescapeDesktopString(launcher.keys.value("Name")), "Rufblitz-  " + recipient);
    QCOMPARE(UnescapeDesktopString(launcher.keys.value("X-Rufblitz-Group")), group);
    QCOMPARE(launcher.keys.value("Type"), QStringLiteral("Application"));
    QCOMPARE(launcher.keys.value("Terminal"), QStringLiteral("false"));
}

void FrmGruppeTest::groupsComeBackInTheList() {
    // First icon: the group is new. Second icon: the list names it, so it is not created again
    // and the second launcher lands beside the first.
    QCOMPARE(PlaceWithGroup("Zubehör"), int(QDialog::Accepted));
    main_->Name = QStringLiteral("Schulz");
    Open();
    auto* combo = dlg_->findChild<QComboBox*>("cboGruppen");
    QCOMPARE(combo->count(), 1);
    QCOMPARE(combo->itemText(0), QStringLiteral("Zubehör"));
    Later([&] {
        combo->setCurrentIndex(0);
        QTest::mouseClick(dlg_->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
    });
    QCOMPARE(dlg_->exec(), int(QDialog::Accepted));

    // A part of that name is a group of its own.
    main_->Name = QStringLiteral("Meier");
    QCOMPARE(PlaceWithGroup("Zube"), int(QDialog::Accepted));

    QStringList launchers;
    for (const QString& file : QDir(LauncherDirectory()).entryList(QDir::Files, QDir::Name)) {
        const Launcher l = ReadLauncher(LauncherDirectory() + "/" + file);
        launchers.append(*UnescapeDesktopString(l.keys.value("X-Rufblitz-Group")) + ": " +
                         *UnescapeDesktopString(l.keys.value("Name")));
    }
    launchers.sort();
    QCOMPARE(launchers, QStringList({"Zube: Rufblitz-  Meier", "Zubehör: Rufblitz-  Meier",
                                     "Zubehör: Rufblitz-  Schulz"}));
    Open();
    QCOMPARE(ItemTexts(dlg_->findChild<QComboBox*>("cboGruppen")),
             QStringList({"Zube", "Zubehör"}));
}

// When no launcher can be written, the dialog says so and stays open for another group or for
// Abbrechen; nothing is left half made.
void FrmGruppeTest::launcherThatCannotBeWrittenIsTold_data() {
    QTest::addColumn<QString>("plantedFile");  // below the private homes; "" for none
    QTest::addColumn<QString>("fault");        // "listed, then gone", "no home" or ""
    QTest::addColumn<QString>("reason");       // "%1" is the private homes
    QTest::addColumn<int>("calls");            // the store's calls before it stopped
    QTest::newRow("a plain file where the applications folder goes")
        << "data/applications"
        << ""
        << "Der Ordner %1/data/applications kann nicht angelegt werden." << 2;
    QTest::newRow("a plain file where the menus go")
        << "config/menus/applications-merged"
        << ""
        << "Der Ordner %1/config/menus/applications-merged kann nicht angelegt werden." << 1;
    QTest::newRow("a listed group gone meanwhile")
        << ""
        << "listed, then gone"
        << "Die Programm-Gruppe Pager gibt es nicht." << 1;
    QTest::newRow("no home directory")
        << ""
        << "no home"
        << "Es ist kein persönlicher Ordner bekannt (HOME ist nicht gesetzt)." << 1;
}

void FrmGruppeTest::launcherThatCannotBeWrittenIsTold() {
    QFETCH(QString, plantedFile);
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    QFETCH(int, calls);
    const QString planted = xdg_->Path() + "/" + plantedFile;
    if (!plantedFile.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(planted).path()));
        QVERIFY(MakeFile(planted));
    }
    if (fault == "no home") {
        qputenv("HOME", "relative/home");
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
    }
    if (fault == "listed, then gone") {
        MakeGroups({"Pager"});
    }
    MessageBoxAnswerer boxes;
    boxes.Answer(QMessageBox::Ok);
    bool stayedOpen = false;
    QWidget* focus = nullptr;
    Open();
    if (fault == "listed, then gone") {
        const QDir entries(DirectoryEntryDirectory());
        for (const QString& file : entries.entryList(QDir::Files)) {
            QVERIFY(QFile::remove(entries.filePath(file)));
        }
    }
    Later([&] {
        auto* combo = dlg_->findChild<QComboBox*>("cboGruppen");
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), "Pager");
        QTest::mouseClick(dlg_->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
        stayedOpen = dlg_->isVisible();
        focus = dlg_->focusWidget();
        QTest::mouseClick(dlg_->findChild<QPushButton*>("cmdAbbrechen"), Qt::LeftButton);
    });
    QCOMPARE(dlg_->exec(), int(QDialog::Rejected));
    QVERIFY(stayedOpen);
    QCOMPARE(boxes.Texts(), QStringList{"Das Icon für Meier konnte nicht abgelegt werden!\n" +
                                        QString(reason).replace("%1", xdg_->Path())});
    QCOMPARE(boxes.Icons(), QList<QMessageBox::Icon>{QMessageBox::Critical});
    QVERIFY(focus == dlg_->findChild<QComboBox*>("cboGruppen") ||
            focus == dlg_->findChild<QComboBox*>("cboGruppen")->lineEdit());
    // The store stopped at the first failure: no launcher anywhere, the planted file as it was.
    QCOMPARE(store_->Calls.size(), calls);
    for (const QString& file : FilesBelow(xdg_->Path())) {
        QVERIFY2(!file.endsWith(".desktop"), qPrintable(file));
    }
    if (!plantedFile.isEmpty()) {
        QFile file(planted);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("x"));
    }
}

void FrmGruppeTest::programInRootDirectory() {
    QCOMPARE(ItemArguments("/", "Meier  "), QStringList({"//rufblitz", "/Meier"}));
    QCOMPARE(ItemArguments("/opt/rufblitz", "Hans Meier"),
             QStringList({"/opt/rufblitz/rufblitz", "/Hans Meier"}));
    QCOMPARE(ItemTitle("Meier  "), QStringLiteral("Rufblitz-  Meier"));
    QCOMPARE(ItemTitle("Meier \t"), QStringLiteral("Rufblitz-  Meier"));

    // The store, given what the dialog would give it.
    LauncherStore store;
    QCOMPARE(store.CreateGroup("Rufblitz"), QString());
    QCOMPARE(store.AddLauncher("Rufblitz", ItemTitle("Meier"), ItemArguments("/", "Meier")),
             QString());
    const QStringList files = QDir(LauncherDirectory()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    const Launcher launcher = ReadLauncher(LauncherDirectory() + "/" + files[0]);
    QCOMPARE(launcher.keys.value("Exec"), QStringLiteral("\"//rufblitz\" \"/Meier\""));
    QCOMPARE(*ParseExec(launcher.keys.value("Exec")), QStringList({"//rufblitz", "/Meier"}));
}

// The class with Q_OBJECT is defined in this source file, so the output of moc has to be included
// after it.
QTEST_MAIN(FrmGruppeTest)
#include "tst_frmgruppe.moc"
