// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/hauptform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <algorithm>

#include "common/announcer.h"
#include "common/editmenu.h"
#include "common/elements.h"
#include "common/elementtable.h"
#include "common/helpcontext.h"
#include "common/inputrules.h"
#include "common/messagebox.h"
#include "common/pointer.h"
#include "common/programstate.h"
#include "common/recipientorder.h"
#include "common/screenreader.h"
#include "common/twips.h"
#include "common/typingrule.h"
#include "dialogs/frmempfaenger.h"
#include "dialogs/frmgruppe.h"
#include "dialogs/frminfo.h"
#include "dialogs/frmlogdat.h"
#include "dialogs/frmoption.h"
#include "dialogs/frmrufgruppen.h"
#include "dialogs/frmsenden.h"
#include "dialogs/frmumbuchen.h"
#include "platform/text.h"
#include "shell/groupreport.h"
#include "shell/program.h"
#include "storage/groups.h"
#include "storage/recipients.h"
#include "transmission/callplan.h"

namespace rufblitz {

namespace {

// A book larger than this (about a thousand recipients) takes long enough to list that the
// hourglass shows.
constexpr qint64 HourglassBookBytes = qint64{64} * 1024;

// A group's entry in cboName holds the group's name here; a recipient's holds its slot.
constexpr int GroupNameRole = Qt::UserRole + 1;

// The window's elements as its design places them, in twips.
constexpr Element MainWindowElements[] = {
    {ElementKind::Frame, "Frame3D1", nullptr, 60, 0, 3555, 2175, "Empfängerangaben"},
    {ElementKind::Label, "Bezeichnung1_4", "Frame3D1", 120, 240, 420, 195, "N&ame"},
    {ElementKind::Panel, "pnlName", "Frame3D1", 120, 480, 3255, 360},
    {ElementKind::List, "cboName", "pnlName", 30, 30, 3195, 300, "", HelpRecipients},
    {ElementKind::Label, "Bezeichnung1_3", "Frame3D1", 120, 880, 810, 195, "Rufnummer"},
    {ElementKind::Panel, "pnlEmpfänger", "Frame3D1", 120, 1125, 975, 375},
    {ElementKind::TextBox, "txtEmpfängernummer", "pnlEmpfänger", 30, 30, 915, 315, "", HelpNone,
     MaxNumberLength},
    {ElementKind::Label, "lblNachricht", "Frame3D1", 1200, 885, 1395, 195, "&Nachricht eingeben"},
    {ElementKind::Panel, "pnlNachricht", "Frame3D1", 1200, 1125, 2175, 375},
    {ElementKind::TextBox, "txtNachricht", "pnlNachricht", 30, 30, 2115, 315, "", HelpMessage,
     MaxMessageLength},
    {ElementKind::Button, "cmdSenden", "Frame3D1", 120, 1560, 1575, 495, "Ruf &senden", HelpSend},
    {ElementKind::Label, "lbl1", "Frame3D1", 1800, 1560, 1455, 495,
     "max. 15 zulässige Zeichen (F1 Hilfe)"},
    {ElementKind::Frame, "Frame3D2", nullptr, 60, 2160, 3555, 390},
    {ElementKind::StatusLine, "txtStatus", "Frame3D2", 60, 135, 3435, 195, "Rufblitz"},
};

// The label sizes of the Windows program fit a narrow system font; a wider font must not cut
// the text, so a label may grow up to the room that the layout leaves it.
void FitLabel(QLabel* label, int maxWidthTwips) {
    const QSize needed = label->sizeHint();
    const int width =
        std::max(label->width(), std::min(needed.width(), TwipsToPixelsX(maxWidthTwips)));
    int height = label->height();
    if (label->wordWrap()) {
        height = std::max(height, label->heightForWidth(width));
    } else {
        height = std::max(height, needed.height());
    }
    label->resize(width, height);
}

}  // namespace

Hauptform::Hauptform(ProgramState& state, QWidget* parent)
    : QMainWindow(parent,
                  Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),  // no buttons
      state_(state) {
    setObjectName(QStringLiteral("Hauptform"));
    setWindowTitle(QStringLiteral("Rufblitz"));
    setFont(ProgramFont());
    ApplyGrey(this);
    BuildWindow();
    BuildMenus();
    state_.Shared.Main = this;
}

void Hauptform::OpenHelpSearch() {
    if (state_.Adapters.Help != nullptr) {
        state_.Adapters.Help->ShowSearch(this);
    }
}

void Hauptform::OpenHelpContents() {
    if (state_.Adapters.Help != nullptr) {
        state_.Adapters.Help->ShowContents(this);
    }
}

Hauptform::~Hauptform() {
    if (state_.Shared.Main == this) {
        state_.Shared.Main = nullptr;
    }
}

void Hauptform::BuildWindow() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("Client"));
    ApplyGrey(client);
    ResizeTwips(client, 3690, 2640);
    setCentralWidget(client);

    const ElementTable elements(client, MainWindowElements);
    recipientList_ = elements.Get<QComboBox>("cboName");
    numberBox_ = elements.Get<QLineEdit>("txtEmpfängernummer");
    messageBox_ = elements.Get<QLineEdit>("txtNachricht");
    sendButton_ = elements.Get<QPushButton>("cmdSenden");
    statusLine_ = elements.Get<QLineEdit>("txtStatus");

    for (QLabel* label : client->findChildren<QLabel*>()) {
        ApplyDarkBlueText(label);
    }
    // Each label may grow into the room beside it when the font in use is wider than the one
    // the Windows program was laid out for.
    FitLabel(elements.Get<QLabel>("Bezeichnung1_4"), 3255);
    FitLabel(elements.Get<QLabel>("Bezeichnung1_3"), 1020);
    FitLabel(elements.Get<QLabel>("lblNachricht"), 2175);
    auto* lengthNote = elements.Get<QLabel>("lbl1");
    lengthNote->setWordWrap(true);
    lengthNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FitLabel(lengthNote, 1695);
    TieLabel(elements.Get<QLabel>("Bezeichnung1_4"), recipientList_);
    TieLabel(elements.Get<QLabel>("Bezeichnung1_3"), numberBox_);
    TieLabel(elements.Get<QLabel>("lblNachricht"), messageBox_);
    // The status bar speaks what a call or another window leaves in the status line; what an
    // element shows there when it gets the focus is its description instead (SetTag).
    statusLine_->setAccessibleName(QStringLiteral("Status"));
    announcer_ = new Announcer(elements.Find(QStringLiteral("Frame3D2")));

    SetTag(recipientList_, QStringLiteral("Hier wählen Sie gespeicherte Empfänger aus"));
    SetTag(messageBox_, QStringLiteral("Hier geben Sie die Sendenachricht ein"));
    SetTag(sendButton_, QStringLiteral("Klicken Sie hier zum Rufsenden"));
    // Our own popup (the Edit menu) on the right button's release, not the line edit's.
    messageBox_->setContextMenuPolicy(Qt::PreventContextMenu);
    sendButton_->setDefault(true);
    ApplyGrey(statusLine_);

    elements.SetTabOrder(
        {"cboName", "txtNachricht", "cmdSenden", "txtStatus", "txtEmpfängernummer"});

    for (QWidget* w : {static_cast<QWidget*>(recipientList_), static_cast<QWidget*>(messageBox_),
                       static_cast<QWidget*>(sendButton_)}) {
        w->installEventFilter(this);
    }

    ApplyTypingRule(
        messageBox_,
        {MessageTextPasses,
         // Enter chooses the default button; the others move and delete.
         {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Backspace,
          Qt::Key_Delete},
         true,
         [this] { ShowMessage(state_, this, AllowedCharactersMessage, MsgIcon::Stop); }});

    connect(recipientList_, &QComboBox::activated, this, &Hauptform::ChooseRecipient);
    connect(sendButton_, &QPushButton::clicked, this, &Hauptform::Send);
}

void Hauptform::BuildMenus() {
    editMenu_ = new rufblitz::EditMenu(state_, this, recipientList_);
    editMenu_->TakeShortcutsFrom(numberBox_);
    editMenu_->TakeShortcutsFrom(messageBox_);
    connect(editMenu_, &EditMenu::LogRequested, this, &Hauptform::OpenLogViewer);
    BuildMainMenu(menuBar(), editMenu_->Menu(), [this](MenuCommand command) { Run(command); });
    // Fixed single border: the client area in twips plus the menu bar.
    setFixedSize(sizeHint());
}

void Hauptform::Run(MenuCommand command) {
    switch (command) {
        case MenuCommand::Exit:
            Exit();
            break;
        case MenuCommand::Settings:
            OpenSettings();
            break;
        case MenuCommand::RecipientBook:
            OpenRecipientBook();
            break;
        case MenuCommand::Groups:
            OpenGroups();
            break;
        case MenuCommand::PlaceIcon:
            PlaceIcon();
            break;
        case MenuCommand::ReRegistration:
            OpenReRegistration();
            break;
        case MenuCommand::HelpSearch:
            OpenHelpSearch();
            break;
        case MenuCommand::HelpContents:
            OpenHelpContents();
            break;
        case MenuCommand::About:
            OpenAbout();
            break;
    }
}

void Hauptform::Load() {
    CentreWindow(this);
    show();
    repaint();
    // The hourglass asks the user to wait while a long book is listed. A book that lists within
    // a frame would show it to nobody, and loading the pointer theme would cost more than the
    // listing itself.
    const bool longBook = QFileInfo(state_.Paths.BookPath()).size() > HourglassBookBytes;
    if (longBook) {
        ShowHourglass();
    }
    FillRecipientList();
    if (state_.Adapters.Help != nullptr) {
        state_.Adapters.Help->SetHelpFile(HelpFilePath(state_.Paths.ProgramDirectory));
    }
    if (longBook) {
        ShowNormalPointer();
    }
    statusRule_.ForgetOutcome();
    setWindowTitle(ProductAndVersion());
    recipientList_->setFocus(Qt::OtherFocusReason);
    // The window may become active only later; the list's status text is shown now.
    ShowStatus(Tag(recipientList_), false);
}

QString Hauptform::RecipientName() const {
    const QString group = ChosenGroup();
    return group.isEmpty() ? recipientList_->currentText() : group;
}

QString Hauptform::ChosenGroup() const {
    const int index = recipientList_->currentIndex();
    return index < 0 ? QString() : recipientList_->itemData(index, GroupNameRole).toString();
}

QString GroupEntryText(const QString& groupName) {
    return groupName + QStringLiteral(" (Gruppe)");
}
void Hauptform::ClearMessage() {
    messageBox_->clear();
}
void Hauptform::MoveFocusOn(int elements) {
    for (int i = 0; i < elements; ++i) {
        focusNextChild();
    }
}

void Hauptform::TransmissionWindowClosed() {
    statusRule_.CallEnded();
}
void Hauptform::SetStatusText(const QString& text) {
    ShowStatus(text, true);
}

void Hauptform::ShowStatus(const QString& text, bool announce) {
    ShowStatusText(statusLine_, text);
    if (announce) {
        announcer_->Announce(text);
    }
}

void Hauptform::FillRecipientList() {
    recipientList_->clear();
    QList<RecipientEntry> entries = ListRecipients(state_.Paths.BookPath());
    SortRecipients(entries);
    for (const RecipientEntry& e : entries) {
        recipientList_->addItem(e.Name, e.Slot);
    }
    // Groups come after the people, marked so that nobody takes one for a person.
    for (const RecipientGroup& group : LoadGroups(state_.Paths.IniPath())) {
        const int index = recipientList_->count();
        recipientList_->addItem(GroupEntryText(group.Name));
        recipientList_->setItemData(index, group.Name, GroupNameRole);
        recipientList_->setItemData(
            index, QStringLiteral("Gruppe: ") + group.Members.join(QStringLiteral(", ")),
            Qt::ToolTipRole);
    }
    // A filled list shows no choice until the user makes one.
    recipientList_->setCurrentIndex(-1);
    numberBox_->clear();
}

void Hauptform::ChooseRecipient(int index) {
    if (index < 0 || index >= recipientList_->count()) {
        return;
    }
    if (!ChosenGroup().isEmpty()) {
        // A group has no number of its own; the message is the one typed.
        numberBox_->clear();
        return;
    }
    const RecipientRecord record =
        ReadRecipient(state_.Paths.BookPath(), recipientList_->itemData(index).toInt());
    numberBox_->setText(record.Number);
    messageBox_->setText(TrimBlanks(record.Message));
}

void Hauptform::Send() {
    if (const QString group = ChosenGroup(); !group.isEmpty()) {
        SendToGroup(group);
        return;
    }
    const PagerNumber number = CheckPagerNumber(numberBox_->text(), NumberSource::SinglePage);
    if (number.Fault != NumberFault::None) {
        ShowMessage(state_, this, NoRecipientChosenText, MsgIcon::Stop);
        return;
    }
    QPointer<QWidget> hadFocus = QApplication::focusWidget();
    auto* sending = new FrmSenden(
        state_,
        PageRequest{number.Dialled, messageBox_->text(), false, recipientList_->currentText()},
        this);
    sending->setAttribute(Qt::WA_DeleteOnClose);
    connect(sending, &QDialog::finished, this, [this, hadFocus] { SendEnded(hadFocus); });
    sending->show();
}

void Hauptform::SendEnded(const QPointer<QWidget>& hadFocus) {
    if (!isVisible()) {
        return;
    }
    // The focus goes back where it was.
    activateWindow();
    const bool backHere = hadFocus != nullptr && hadFocus->window() == this;
    if (backHere && !hadFocus->hasFocus()) {
        hadFocus->setFocus(Qt::ActiveWindowFocusReason);
    }
    const QString shown = StatusLineRule::AfterCall(
        backHere ? StatusElement(hadFocus) : StatusLineRule::Element::Other,
        backHere ? Tag(hadFocus) : QString(), state_.Shared.OutcomeText());
    // An element's own status text is its description, which a screen reader says with it; the
    // outcome is news.
    ShowStatus(shown, !backHere || shown != Tag(hadFocus));
}

void Hauptform::SendToGroup(const QString& groupName) {
    const QList<RecipientGroup> groups = LoadGroups(state_.Paths.IniPath());
    const int index = FindGroup(groups, groupName);
    const QList<PlannedCall> calls =
        index < 0 ? QList<PlannedCall>()
                  : CallsForGroup(groups[index], state_.Paths.BookPath(), messageBox_->text());
    if (calls.isEmpty()) {
        ShowMessage(state_, this, EmptyGroupText(groupName), MsgIcon::Stop);
        return;
    }
    auto* sending = new FrmSenden(state_, calls, this);
    sending->setAttribute(Qt::WA_DeleteOnClose);
    connect(sending, &QDialog::finished, this,
            [this, sending, groupName] { GroupSendEnded(groupName, sending->Outcomes()); });
    sending->show();
}

void Hauptform::GroupSendEnded(const QString& groupName, const QList<PlannedOutcome>& outcomes) {
    if (!isVisible()) {
        return;
    }
    const GroupReport report = ReportGroupCalls(groupName, outcomes);
    ShowMessage(state_, this, report.Text, report.AllAccepted ? MsgIcon::None : MsgIcon::Stop);
    activateWindow();
    SetStatusText(report.Summary);
    statusRule_.ForgetOutcome();
}

void Hauptform::AskToExit() {
    if (exitAsked_) {
        return;
    }
    exitAsked_ = true;
    AskQuestion(state_, this, QStringLiteral("Wollen Sie das Programm beenden?"), [this](bool yes) {
        exitAsked_ = false;
        if (!yes) {
            return;
        }
        exitConfirmed_ = true;
        // Answered while a close request waits for it: that request closes.
        if (!inCloseEvent_) {
            close();
        }
    });
}

void Hauptform::Exit() {
    AskToExit();
}

void Hauptform::closeEvent(QCloseEvent* event) {
    // The program ends only after the question, also when the window manager asks to close
    // (its close button, Alt+F4, the task bar).
    if (!closing_ && !exitConfirmed_) {
        inCloseEvent_ = true;
        AskToExit();
        inCloseEvent_ = false;
        if (!exitConfirmed_) {
            event->ignore();
            return;
        }
    }
    if (!closing_) {
        closing_ = true;
        if (state_.Adapters.Help != nullptr) {
            state_.Adapters.Help->Quit();
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w != this && w->isVisible()) {
                w->close();
            }
        }
        emit Closed();
    }
    event->accept();
}

void Hauptform::PlaceIcon() {
    if (recipientList_->currentIndex() < 0) {
        ShowMessage(
            state_, this,
            QStringLiteral("Bevor Sie einen Ruf senden müssen Sie einen Empfänger auswählen!"));
        recipientList_->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!NameFormCanReach(RecipientName())) {
        // Its launcher's "/#..." would be read as a number and message, not as this name.
        ShowMessage(state_, this,
                    QStringLiteral("Für Empfänger, deren Name mit # beginnt, kann kein Icon "
                                   "abgelegt werden!"));
        recipientList_->setFocus(Qt::OtherFocusReason);
        return;
    }
    ShowModalDialog(new FrmGruppe(state_, launchers_, this));
}

void Hauptform::OpenRecipientBook() {
    auto* book = new FrmEmpfaenger(state_, this);
    connect(book, &QDialog::finished, this, &Hauptform::FillRecipientList);
    ShowModalDialog(book);
}

void Hauptform::OpenGroups() {
    auto* groups = new FrmRufgruppen(state_, this);
    connect(groups, &QDialog::finished, this, [this](int result) {
        if (result == QDialog::Accepted) {
            FillRecipientList();
        }
    });
    ShowModalDialog(groups);
}

void Hauptform::OpenLogViewer() {
    if (logViewer_ == nullptr) {
        logViewer_ = new FrmLogDat(state_, this);
    }
    logViewer_->show();
    logViewer_->raise();
    logViewer_->activateWindow();
}

void Hauptform::OpenSettings() {
    // Shown, not run in a loop of its own: its modem test runs on the program's event loop.
    ShowModalDialog(new FrmOption(state_, this));
}

void Hauptform::OpenReRegistration() {
    // Shown, not run in a loop of its own: the call it starts runs on the program's event loop.
    ShowModalDialog(new FrmUmbuchen(state_, this));
}

void Hauptform::OpenAbout() {
    ShowModalDialog(new FrmInfo(state_, this));
}

void Hauptform::keyPressEvent(QKeyEvent* event) {
    // cmdSenden is the default button: Enter on any element that does not use it sends.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        sendButton_->isEnabled()) {
        event->accept();
        sendButton_->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

StatusLineRule::Element Hauptform::StatusElement(const QWidget* element) const {
    if (element == recipientList_) {
        return StatusLineRule::Element::RecipientList;
    }
    if (element == messageBox_) {
        return StatusLineRule::Element::MessageBox;
    }
    if (element == sendButton_) {
        return StatusLineRule::Element::SendButton;
    }
    return StatusLineRule::Element::Other;
}

bool Hauptform::eventFilter(QObject* watched, QEvent* event) {
    auto* element = qobject_cast<QWidget*>(watched);
    switch (event->type()) {
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (const std::optional<QString> text = statusRule_.FocusIn(
                    StatusElement(element), reason, Tag(element), state_.Shared.OutcomeText())) {
                // The outcome shown again when the send button gets the focus is news only the
                // first time.
                ShowStatus(*text, *text != Tag(element) && *text != statusLine_->text());
            }
            if (element == messageBox_ && reason != Qt::PopupFocusReason &&
                reason != Qt::ActiveWindowFocusReason) {
                SelectAllText();
            }
            break;
        }
        case QEvent::FocusOut:
            statusRule_.FocusOut(StatusElement(element),
                                 static_cast<QFocusEvent*>(event)->reason());
            break;
        case QEvent::MouseButtonRelease:
            if (watched == messageBox_ &&
                static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
                editMenu_->PopupFor(messageBox_);
                return true;
            }
            break;
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace rufblitz

// In this object rather than in one with every class's: what links a part gets only that part.
#include "moc_hauptform.cpp"
