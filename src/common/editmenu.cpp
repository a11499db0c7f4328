// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/editmenu.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

#include "common/helpcontext.h"
#include "common/messagebox.h"
#include "common/programstate.h"

namespace rufblitz {

namespace {

// The help topic is stored on the action itself, where the F1 filter finds it while the item is
// highlighted.
QAction* AddItem(QMenu* menu, const QString& objectName, const QString& caption,
                 const QKeySequence& shortcut, HelpContextId help) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(objectName);
    a->setShortcut(shortcut);
    a->setShortcutContext(Qt::WindowShortcut);
    SetHelpContext(a, help);
    return a;
}

// Qt asks the focused widget with a ShortcutOverride event before it runs a shortcut. A line edit
// claims the editing keys there, so the menu would never see them without this filter.
class ShortcutFilter final : public QObject {
  public:
    ShortcutFilter(EditMenu& menu, QObject* parent) : QObject(parent), menu_(menu) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride) {
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        QAction* action = nullptr;
        if (key->matches(QKeySequence::Cut)) {
            action = menu_.Cut();
        } else if (key->matches(QKeySequence::Copy)) {
            action = menu_.Copy();
        } else if (key->matches(QKeySequence::Paste)) {
            action = menu_.Paste();
        }
        if (action != nullptr && action->isEnabled()) {
            // Not overridden: the shortcut map hands the key to the menu item.
            event->ignore();
            // Stops the event here, before the box can accept it and take the key for itself.
            return true;
        }
        // With the item disabled the box gets the event, claims the key and does its own cut, copy
        // or paste.
        return false;
    }

  private:
    EditMenu& menu_;
};

QLineEdit* FocusedTextBox() {
    return qobject_cast<QLineEdit*>(QApplication::focusWidget());
}

}  // namespace

EditMenu::EditMenu(ProgramState& state, QWidget* menuParent, QWidget* nameList)
    : QObject(menuParent), state_(state), nameList_(nameList) {
    menu_ = new QMenu(QStringLiteral("&Bearbeiten"), menuParent);
    menu_->setObjectName(QStringLiteral("mnuBearbeiten"));
    // The topic for F1 while the menu is open and no item with a topic of its own is highlighted.
    SetHelpContext(menu_->menuAction(), HelpEditMenu);
    cut_ =
        AddItem(menu_, QStringLiteral("mnuBearbeitenAusschneiden"), QStringLiteral("&Ausschneiden"),
                QKeySequence(Qt::CTRL | Qt::Key_X), HelpEditMenu);
    copy_ = AddItem(menu_, QStringLiteral("mnuBearbeitenKopieren"), QStringLiteral("&Kopieren"),
                    QKeySequence(Qt::CTRL | Qt::Key_C), HelpEditMenu);
    paste_ = AddItem(menu_, QStringLiteral("mnuBearbeitenEinfügen"), QStringLiteral("&Einfügen"),
                     QKeySequence(Qt::CTRL | Qt::Key_V), HelpEditMenu);
    // Until the menu first opens or DoCopy runs, Ctrl+V is therefore left to the box.
    paste_->setEnabled(false);
    separator_ = menu_->addSeparator();
    separator_->setObjectName(QStringLiteral("Trenn"));
    log_ = AddItem(menu_, QStringLiteral("mnuBearbeitenLogdatei"), QStringLiteral("&Logdatei"),
                   QKeySequence(Qt::Key_F9), HelpLog);

    connect(menu_, &QMenu::aboutToShow, this, &EditMenu::ApplyOpeningRule);
    connect(cut_, &QAction::triggered, this, &EditMenu::DoCut);
    connect(copy_, &QAction::triggered, this, &EditMenu::DoCopy);
    connect(paste_, &QAction::triggered, this, &EditMenu::DoPaste);
    connect(log_, &QAction::triggered, this, &EditMenu::LogRequested);
}

EditMenu::~EditMenu() = default;

// The filter belongs to `edit` but refers to this menu, so the menu must exist as long as `edit`
// can receive keys.
void EditMenu::TakeShortcutsFrom(QWidget* edit) {
    edit->installEventFilter(new ShortcutFilter(*this, edit));
}

// Runs just before the menu shows and overwrites what DoCopy and DoPaste set. Paste is enabled
// here whatever the clipboard holds.
void EditMenu::ApplyOpeningRule() {
    const bool onList = nameList_ != nullptr && QApplication::focusWidget() == nameList_;
    cut_->setEnabled(!onList);
    copy_->setEnabled(!onList);
    paste_->setEnabled(!onList);
}

void EditMenu::Popup() {
    // Shown, not run in a loop of its own.
    menu_->popup(QCursor::pos());
}

// The focus must move first: the opening rule and the commands both go by the focused widget, not
// by `box`.
void EditMenu::PopupFor(QWidget* box) {
    box->setFocus(Qt::MouseFocusReason);
    cut_->setVisible(true);
    copy_->setVisible(true);
    log_->setVisible(true);
    paste_->setVisible(!QApplication::clipboard()->text().isEmpty());
    Popup();
}

void EditMenu::DoCut() {
    QApplication::clipboard()->clear();
    QLineEdit* edit = FocusedTextBox();
    if (edit == nullptr) {
        ShowMessage(state_, menu_->parentWidget(),
                    QStringLiteral("Vor dem Ausschneiden müssen Sie einen Text auswählen!"),
                    MsgIcon::Stop);
        return;
    }
    QApplication::clipboard()->setText(edit->selectedText());
    // Without a selection del() would remove the character to the right of the cursor. In a
    // read-only box the selected text is copied but stays where it is.
    if (!edit->isReadOnly() && edit->hasSelectedText()) {
        edit->del();
    }
}

void EditMenu::DoCopy() {
    QApplication::clipboard()->clear();
    QLineEdit* edit = FocusedTextBox();
    if (edit == nullptr) {
        ShowMessage(state_, menu_->parentWidget(),
                    QStringLiteral("Vor dem kopieren müssen Sie einen Text auswählen!"),
                    MsgIcon::None);
        return;
    }
    QApplication::clipboard()->setText(edit->selectedText());
    log_->setVisible(true);
    // From here on Ctrl+V goes to DoPaste again, without the menu having to be opened.
    paste_->setEnabled(true);
}

void EditMenu::DoPaste() {
    // A failed paste is ignored; the text is not filtered (it is no keystroke).
    if (QLineEdit* edit = FocusedTextBox(); edit != nullptr && !edit->isReadOnly()) {
        // Replaces the selected text, if there is any.
        edit->insert(QApplication::clipboard()->text());
    }
    // One paste per copy or menu opening goes through the menu: after it, the next Ctrl+V finds
    // the item disabled and is handled by the box.
    paste_->setEnabled(false);
}

}  // namespace rufblitz

// In this object rather than in one with every class's: what links a part gets only that part.
#include "moc_editmenu.cpp"
