// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/mainmenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <span>

#include "common/elements.h"
#include "common/helpcontext.h"

namespace rufblitz {

namespace {

// One item of a menu; a separator has no caption.
struct MenuItem {
    const char* Name;
    const char* Caption;
    HelpContextId Help;
    int Shortcut;  // a Qt::Key, 0 for none
    MenuCommand Command;
};

constexpr MenuItem OptionsMenu[] = {
    {"mnuOptionenModem", "&Grundeinstellungen...", HelpSettings, 0, MenuCommand::Settings},
    {"mnuOptionenEmpfänger", "&Empfänger...", HelpRecipients, 0, MenuCommand::RecipientBook},
    {"mnuOptionenGruppen", "G&ruppen...", HelpGroups, 0, MenuCommand::Groups},
    {"mnuTrennen", nullptr, HelpNone, 0, {}},
    {"mnuOptionenIcon", "&Icon ablegen...", HelpIcon, Qt::Key_F8, MenuCommand::PlaceIcon},
    {"mnuTrennen2", nullptr, HelpNone, 0, {}},
    {"mnuOptionenUmbuchen", "Empfänger &umbuchen...", HelpReRegistration, Qt::Key_F11,
     MenuCommand::ReRegistration},
};

constexpr MenuItem HelpMenu[] = {
    {"mnuHilfeSuchen", "&Suchen", HelpNone, 0, MenuCommand::HelpSearch},
    {"mnuHilfeInhalt", "&Inhalt", HelpNone, 0, MenuCommand::HelpContents},
    {"mnuHilfeTrennung", nullptr, HelpNone, 0, {}},
    {"mnuHilfeÜber", "&Über", HelpAbout, 0, MenuCommand::About},
};

void AddItems(QMenu* menu, std::span<const MenuItem> items,
              const std::function<void(MenuCommand)>& run) {
    for (const MenuItem& item : items) {
        QAction* action = item.Caption == nullptr
                              ? menu->addSeparator()
                              : menu->addAction(QString::fromUtf8(item.Caption));
        action->setObjectName(QString::fromUtf8(item.Name));
        if (item.Caption == nullptr) {
            continue;
        }
        action->setShortcut(item.Shortcut != 0 ? QKeySequence(item.Shortcut) : QKeySequence());
        action->setShortcutContext(Qt::WindowShortcut);
        if (item.Help != HelpNone) {
            SetHelpContext(action, item.Help);
        }
        QObject::connect(action, &QAction::triggered, menu,
                         [run, command = item.Command] { run(command); });
    }
}

// A menu of the bar, its menu action named as the menu.
QMenu* AddMenu(QMenuBar* bar, const char* name, const QString& caption) {
    QMenu* menu = bar->addMenu(caption);
    menu->setObjectName(QString::fromUtf8(name));
    menu->menuAction()->setObjectName(QString::fromUtf8(name));
    return menu;
}

}  // namespace

void BuildMainMenu(QMenuBar* bar, QMenu* editMenu, const std::function<void(MenuCommand)>& run) {
    bar->setObjectName(QStringLiteral("MenuBar"));
    // The design depends on the bar inside the window, with "?" at its right end.
    bar->setNativeMenuBar(false);

    QAction* exit = bar->addAction(QStringLiteral("&Ende"));
    exit->setObjectName(QStringLiteral("beenden"));
    SetHelpContext(exit, HelpOverview);
    QObject::connect(exit, &QAction::triggered, bar, [run] { run(MenuCommand::Exit); });

    bar->addMenu(editMenu);

    QMenu* options = AddMenu(bar, "mnuOptionen", QStringLiteral("&Optionen"));
    SetHelpContext(options->menuAction(), HelpOverview);
    AddItems(options, OptionsMenu, run);

    // "?" stands apart at the right end of the bar: what follows a separator goes there in the
    // program's style, which the bar keeps whatever the application's. In the same bar, not a
    // bar of its own in the corner, its items are where a screen reader looks for a menu's items.
    QStyle* style = NewProgramStyle();
    style->setParent(bar);
    bar->setStyle(style);
    bar->addSeparator()->setObjectName(QStringLiteral("mnuTrennHilfe"));
    AddItems(AddMenu(bar, "mnuHilfe", QStringLiteral("&?")), HelpMenu, run);
}

}  // namespace rufblitz
