// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/frmempfaenger.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>

#include "common/editmenu.h"
#include "common/elements.h"
#include "common/elementtable.h"
#include "common/helpcontext.h"
#include "common/inputchecks.h"
#include "common/inputrules.h"
#include "common/mainwindowlink.h"
#include "common/messagebox.h"
#include "common/pointer.h"
#include "common/programstate.h"
#include "common/recipientorder.h"
#include "common/screenreader.h"
#include "common/twips.h"
#include "common/typingrule.h"
#include "common/windowdrag.h"
#include "platform/text.h"
#include "storage/recipients.h"

namespace rufblitz {

namespace {

constexpr int MaxNameLength = 20;

const QString NotSaved = QStringLiteral("Das Empfängerbuch konnte nicht gespeichert werden!");

// Sends the user back to a field that failed a check, its text selected for retyping (the focus
// arrives only once the message box has gone, as a window activation).
void FocusField(QLineEdit* box) {
    box->setFocus();
    box->selectAll();
}

// The dialog's elements as its design places them, in twips inside Frame3D1. The name list and
// the name field share one place (one shows in browse mode, the other while editing), and so do
// the buttons that the modes swap.
constexpr int Column = 3360;
constexpr int ButtonWidth = 950;
constexpr int ButtonHeight = 375;
constexpr Element BookElements[] = {
    {ElementKind::Label, "lblName", nullptr, 75, 240, 420, 195, "Na&me"},
    {ElementKind::Panel, "pnlNamecbo", nullptr, 75, 480, 3255, 360},
    {ElementKind::List, "cboName", "pnlNamecbo", 30, 30, 3195, 300, "", HelpRecipients},
    {ElementKind::Panel, "pnlnametxt", nullptr, 75, 480, 3255, 360},
    {ElementKind::TextBox, "txtName", "pnlnametxt", 30, 30, 3195, 300, "", HelpRecipients,
     MaxNameLength},
    {ElementKind::Label, "lblEmpfängernummer", nullptr, 75, 960, 810, 195, "&Rufnummer"},
    {ElementKind::Panel, "pnlEmpfänger", nullptr, 75, 1200, 900, 375},
    {ElementKind::TextBox, "txtEmpfängernummer", "pnlEmpfänger", 30, 30, 840, 315, "",
     HelpRecipients, MaxNumberLength},
    {ElementKind::Label, "lblNachricht", nullptr, 1680, 960, 1380, 195, "Standar&d-Nachricht"},
    {ElementKind::Panel, "pnlNachricht", nullptr, 1680, 1200, 1620, 375},
    {ElementKind::TextBox, "txtNachricht", "pnlNachricht", 30, 30, 1560, 315, "", HelpRecipients,
     MaxMessageLength},
    {ElementKind::Label, "lblText", nullptr, 240, 1680, 2895, 495,
     "Nachricht nicht länger als 15 Zeichen! Rufnummer 7-stellig!"},
    {ElementKind::Button, "cmdNEU", nullptr, Column, 240, ButtonWidth, ButtonHeight, "Ne&u",
     HelpBookButtons},
    {ElementKind::Button, "cmdNeu_speichern", nullptr, Column, 240, ButtonWidth, ButtonHeight,
     "&Speichern", HelpBookButtons},
    {ElementKind::Button, "cmdändernspeichern", nullptr, Column, 240, ButtonWidth, ButtonHeight,
     "&Speichern", HelpBookButtons},
    {ElementKind::Button, "cmdÄndern", nullptr, Column, 600, ButtonWidth, ButtonHeight, "&Ändern",
     HelpBookButtons},
    {ElementKind::Button, "cmdNeu_Abbrechen", nullptr, Column, 600, ButtonWidth, ButtonHeight,
     "&Abbrechen", HelpBookButtons},
    {ElementKind::Button, "cmdLöschen", nullptr, Column, 960, ButtonWidth, ButtonHeight, "&Löschen",
     HelpBookButtons},
    {ElementKind::Button, "cmdAbbrechen", nullptr, Column, 1320, ButtonWidth, ButtonHeight,
     "&Abbrechen", HelpBookButtons},
    {ElementKind::Button, "cmdHilfe", nullptr, Column, 1680, ButtonWidth, ButtonHeight, "&Hilfe"},
};

// Disabled in browse mode, but the chosen recipient's number and message must stay legible.
void KeepTextLegibleWhenDisabled(QLineEdit* box) {
    QPalette p = box->palette();
    p.setColor(QPalette::Disabled, QPalette::Text, p.color(QPalette::Active, QPalette::Text));
    box->setPalette(p);
}

}  // namespace

FrmEmpfaenger::FrmEmpfaenger(ProgramState& state, QWidget* parent)
    : QDialog(parent), state_(state) {
    setObjectName(QStringLiteral("frmEmpfänger"));
    // Named as the menu names it: no title bar shows it, but a screen reader says it.
    setWindowTitle(QStringLiteral("Empfänger"));
    MakeToolWindow(this);
    ResizeTwips(this, 4515, 2250);
    SetHelpContext(this, HelpRecipients);

    QGroupBox* frame =
        MakeFrame3D(this, QStringLiteral("Frame3D1"), QStringLiteral("Empfängerangaben"));
    PlaceTwips(frame, 0, 0, 4515, 2250);
    EnableWindowDrag(frame);

    const ElementTable elements(frame, BookElements);
    nameLabel_ = elements.Get<QLabel>("lblName");
    listPanel_ = elements.Get<QFrame>("pnlNamecbo");
    nameList_ = elements.Get<QComboBox>("cboName");
    namePanel_ = elements.Get<QFrame>("pnlnametxt");
    nameBox_ = elements.Get<QLineEdit>("txtName");
    numberPanel_ = elements.Get<QFrame>("pnlEmpfänger");
    numberBox_ = elements.Get<QLineEdit>("txtEmpfängernummer");
    messagePanel_ = elements.Get<QFrame>("pnlNachricht");
    messageBox_ = elements.Get<QLineEdit>("txtNachricht");
    newButton_ = elements.Get<QPushButton>("cmdNEU");
    saveNewButton_ = elements.Get<QPushButton>("cmdNeu_speichern");
    saveChangeButton_ = elements.Get<QPushButton>("cmdändernspeichern");
    changeButton_ = elements.Get<QPushButton>("cmdÄndern");
    abandonButton_ = elements.Get<QPushButton>("cmdNeu_Abbrechen");
    deleteButton_ = elements.Get<QPushButton>("cmdLöschen");
    closeButton_ = elements.Get<QPushButton>("cmdAbbrechen");
    helpButton_ = elements.Get<QPushButton>("cmdHilfe");

    for (QLineEdit* box : {nameBox_, numberBox_, messageBox_}) {
        box->setFrame(false);
    }
    // Both name elements are "Name"; the label's access key goes to the one shown (SetMode).
    TieLabel(nameLabel_, nameBox_);
    TieLabel(elements.Get<QLabel>("lblEmpfängernummer"), numberBox_);
    TieLabel(elements.Get<QLabel>("lblNachricht"), messageBox_);
    // Our own popup (the main window's Edit menu) replaces the text box's menu.
    messageBox_->setContextMenuPolicy(Qt::PreventContextMenu);
    KeepTextLegibleWhenDisabled(numberBox_);
    KeepTextLegibleWhenDisabled(messageBox_);
    auto* note = elements.Get<QLabel>("lblText");
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    newButton_->setDefault(true);

    elements.SetTabOrder({"txtName", "txtEmpfängernummer", "txtNachricht", "cmdNeu_speichern",
                          "cmdändernspeichern", "cmdNEU", "cmdNeu_Abbrechen", "cmdÄndern",
                          "cmdLöschen", "cmdAbbrechen", "cmdHilfe", "cboName"});

    connect(nameList_, &QComboBox::currentIndexChanged, this, &FrmEmpfaenger::ShowChosen);
    connect(changeButton_, &QPushButton::clicked, this, &FrmEmpfaenger::Change);
    connect(newButton_, &QPushButton::clicked, this, &FrmEmpfaenger::New);
    connect(saveChangeButton_, &QPushButton::clicked, this, &FrmEmpfaenger::SaveChange);
    connect(saveNewButton_, &QPushButton::clicked, this, &FrmEmpfaenger::SaveNew);
    connect(abandonButton_, &QPushButton::clicked, this, &FrmEmpfaenger::Reset);
    connect(deleteButton_, &QPushButton::clicked, this, &FrmEmpfaenger::Delete);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton_, &QPushButton::clicked, this,
            [this] { ShowHelpTopic(state_, parentWidget(), HelpRecipients); });

    for (QLineEdit* box : {nameBox_, numberBox_, messageBox_}) {
        box->installEventFilter(this);
    }
    // A stored name longer than the limit may be shortened but never grow again.
    connect(nameBox_, &QLineEdit::textEdited, this,
            [this](const QString& text) { AllowNameLength(int(text.size())); });
    // A comma is no part of a name; the message takes message characters only, and here Enter
    // is refused like any other key outside the set.
    ApplyTypingRule(nameBox_, {[](const QString& text) { return !text.contains(u','); },
                               {},
                               false,
                               [this] { ShowMessage(state_, this, NoSpecialCharactersText); }});
    ApplyTypingRule(
        messageBox_,
        {MessageTextPasses,
         {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Escape, Qt::Key_Delete},
         false,
         [this] { ShowMessage(state_, this, AllowedCharactersMessage, MsgIcon::None); }});

    CentreWindow(this);
    FillList();
    LeaveEdit();
    nameList_->setFocus();
}

FrmEmpfaenger::~FrmEmpfaenger() = default;

void FrmEmpfaenger::done(int result) {
    // The main window's message belonged to a recipient that may now be changed or gone.
    if (state_.Shared.Main != nullptr) {
        state_.Shared.Main->ClearMessage();
    }
    QDialog::done(result);
}

void FrmEmpfaenger::SetMode(Mode mode) {
    mode_ = mode;
    const bool browse = mode == Mode::Browse;
    listPanel_->setVisible(browse);
    namePanel_->setVisible(!browse);
    numberPanel_->setEnabled(!browse);
    messagePanel_->setEnabled(!browse);
    messageBox_->setEnabled(!browse);
    newButton_->setVisible(browse);
    changeButton_->setVisible(browse);
    deleteButton_->setVisible(browse);
    closeButton_->setVisible(browse);
    saveChangeButton_->setVisible(mode == Mode::Change);
    saveNewButton_->setVisible(mode == Mode::New);
    abandonButton_->setVisible(!browse);
    // The access key, and a screen reader, reach whichever name element is shown.
    TieLabel(nameLabel_, browse ? static_cast<QWidget*>(nameList_) : nameBox_);
}

void FrmEmpfaenger::LeaveEdit() {
    SetMode(Mode::Browse);
    numberBox_->clear();
    messageBox_->clear();
}

void FrmEmpfaenger::Reset() {
    LeaveEdit();
    FillList();
    nameList_->setFocus();
}

void FrmEmpfaenger::FillList() {
    QList<RecipientEntry> entries = ListRecipients(state_.Paths.BookPath());
    SortRecipients(entries);
    const QSignalBlocker blocker(nameList_);
    nameList_->clear();
    for (const RecipientEntry& e : entries) {
        nameList_->addItem(e.Name, e.Slot);
    }
    nameList_->setCurrentIndex(-1);
}

int FrmEmpfaenger::ChosenSlot() const {
    return nameList_->currentIndex() < 0 ? 0 : nameList_->currentData().toInt();
}

void FrmEmpfaenger::ShowChosen(int index) {
    if (index < 0) {
        return;
    }
    const RecipientRecord record = ReadRecipient(state_.Paths.BookPath(), ChosenSlot());
    numberBox_->setText(record.Number);
    messageBox_->setText(TrimBlanks(record.Message));
}

void FrmEmpfaenger::Change() {
    ShowHourglass();
    if (numberBox_->text().isEmpty()) {
        ShowNormalPointer();
        ShowMessage(state_, this,
                    QStringLiteral("Bitte wählen Sie einen Namen aus, der geändert werden soll!"));
        nameList_->setFocus();
        return;
    }
    SetMode(Mode::Change);
    // A name stored longer than the box takes (up to the record's 30 characters) is shown and
    // kept whole; only what is typed is held to the limit.
    AllowNameLength(int(nameList_->currentText().size()));
    nameBox_->setText(nameList_->currentText());
    nameBox_->setFocus();
    ShowNormalPointer();
}

void FrmEmpfaenger::New() {
    ShowHourglass();
    SetMode(Mode::New);
    AllowNameLength(MaxNameLength);
    nameBox_->clear();
    numberBox_->clear();
    messageBox_->clear();
    nameBox_->setFocus();
    ShowNormalPointer();
}

// The checks stop at the first failure and leave the user's input for correcting it.
bool FrmEmpfaenger::FieldsPass() {
    const auto problem = CheckBookEntry(nameBox_->text(), numberBox_->text());
    if (!problem) {
        return true;
    }
    ShowMessage(state_, this, problem->Message);
    QLineEdit* box = problem->Where == BookField::Name ? nameBox_ : numberBox_;
    if (problem->ClearField) {
        box->clear();
    }
    FocusField(box);
    return false;
}

void FrmEmpfaenger::SaveChange() {
    // A failed check keeps change mode and the typing, as saving a new recipient does.
    if (!FieldsPass()) {
        return;
    }
    if (!ChangeRecipient(state_.Paths.BookPath(), ChosenSlot(), nameBox_->text(),
                         numberBox_->text(), messageBox_->text())) {
        ShowMessage(state_, this, NotSaved);
        nameBox_->setFocus();
        return;
    }
    Reset();
}

void FrmEmpfaenger::SaveNew() {
    if (!FieldsPass()) {
        return;
    }
    if (AddRecipient(state_.Paths.BookPath(), nameBox_->text(), numberBox_->text(),
                     messageBox_->text()) == 0) {
        ShowMessage(state_, this, NotSaved);
        nameBox_->setFocus();
        return;
    }
    FillList();
    LeaveEdit();
    nameList_->setFocus();
}

void FrmEmpfaenger::Delete() {
    if (numberBox_->text().isEmpty()) {
        ShowMessage(state_, this,
                    QStringLiteral("Bitte wählen Sie einen Namen aus, der gelöscht werden soll!"));
        nameList_->setFocus();
        return;
    }
    AskQuestion(state_, this, QStringLiteral("Soll der Empfänger wirklich gelöscht werden?"),
                [this](bool yes) {
                    if (!yes) {
                        return;
                    }
                    if (!DeleteRecipient(state_.Paths.BookPath(), ChosenSlot())) {
                        ShowMessage(state_, this, NotSaved);
                        return;
                    }
                    Reset();
                });
}

// While editing, the default and cancel buttons are hidden: Enter then does nothing (no default
// button is shown, so QDialog finds none), and Esc abandons the edit like "&Abbrechen" beside
// the save button, writing nothing. In browse mode Esc closes the dialog as usual.
void FrmEmpfaenger::keyPressEvent(QKeyEvent* event) {
    if (mode_ != Mode::Browse && event->key() == Qt::Key_Escape && event->modifiers() == 0) {
        Reset();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FrmEmpfaenger::AllowNameLength(int length) {
    nameBox_->setMaxLength(std::max(MaxNameLength, length));
}

bool FrmEmpfaenger::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::FocusIn: {
            // Coming back from a message box or a popup is no new visit: the user goes on
            // typing where they were.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
                break;
            }
            if (watched == nameBox_ || watched == numberBox_) {
                auto* box = static_cast<QLineEdit*>(watched);
                const QString trimmed = TrimTrailingBlanks(box->text());
                if (trimmed != box->text()) {
                    box->setText(trimmed);
                }
            }
            SelectAllText();
            break;
        }
        case QEvent::MouseButtonRelease:
            if (watched == messageBox_ &&
                static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
                if (state_.Shared.Main != nullptr) {
                    state_.Shared.Main->EditMenu().PopupFor(messageBox_);
                }
                return true;
            }
            break;
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace rufblitz

// In this object rather than in one with every class's: what links a part gets only that part.
#include "moc_frmempfaenger.cpp"
