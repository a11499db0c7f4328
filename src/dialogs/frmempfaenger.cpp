#include "dialogs/frmempfaenger.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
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

#include "common/composedtext.h"
#include "common/editmenu.h"
#include "common/elements.h"
#include "common/helpcontext.h"
#include "common/inputrules.h"
#include "common/mainwindowlink.h"
#include "common/messagebox.h"
#include "common/pointer.h"
#include "common/programstate.h"
#include "common/recipientorder.h"
#include "common/twips.h"
#include "common/windowdrag.h"
#include "platform/text.h"
#include "storage/recipients.h"

namespace rufblitz {

namespace {

constexpr int MaxNameLength = 20;

// Button column, in twips.
constexpr int ButtonLeft = 3360;
constexpr int ButtonWidth = 950;
constexpr int ButtonHeight = 375;

const QString NoSpecialCharacters = QStringLiteral("Geben Sie den Namen ohne Sonderzeichen ein!");
const QString NotSaved = QStringLiteral("Das Empfängerbuch konnte nicht gespeichert werden!");

// A text box filling its panel inside the panel's 30-twip border.
QLineEdit* AddTextBox(QFrame* panel, const QString& name, int panelWidth, int panelHeight,
                      int maxLength) {
    auto* box = new QLineEdit(panel);
    box->setObjectName(name);
    box->setMaxLength(maxLength);
    box->setFrame(false);
    PlaceTwips(box, 30, 30, panelWidth - 60, panelHeight - 60);
    SetHelpContext(box, HelpRecipients);
    return box;
}

// Sends the user back to a field that failed a check, its text selected for retyping (the focus
// arrives only once the message box has gone, as a window activation).
void FocusField(QLineEdit* box) {
    box->setFocus();
    box->selectAll();
}

QPushButton* AddColumnButton(QWidget* frame, const QString& name, const QString& caption, int top,
                             HelpContextId help) {
    return AddButton(frame, name, caption, ButtonLeft, top, ButtonWidth, ButtonHeight, help);
}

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
    MakeToolWindow(this);
    ResizeTwips(this, 4515, 2250);
    SetHelpContext(this, HelpRecipients);

    QGroupBox* frame =
        MakeFrame3D(this, QStringLiteral("Frame3D1"), QStringLiteral("Empfängerangaben"));
    PlaceTwips(frame, 0, 0, 4515, 2250);
    EnableWindowDrag(frame);

    lblName_ =
        AddLabel(frame, QStringLiteral("lblName"), QStringLiteral("Na&me"), 75, 240, 420, 195);
    pnlNamecbo_ = AddPanel3D(frame, QStringLiteral("pnlNamecbo"), 75, 480, 3255, 360);
    cboName_ = new QComboBox(pnlNamecbo_);
    cboName_->setObjectName(QStringLiteral("cboName"));
    cboName_->setEditable(false);
    PlaceTwips(cboName_, 30, 30, 3195, 300);
    SetHelpContext(cboName_, HelpRecipients);

    pnlnametxt_ = AddPanel3D(frame, QStringLiteral("pnlnametxt"), 75, 480, 3255, 360);
    txtName_ = AddTextBox(pnlnametxt_, QStringLiteral("txtName"), 3255, 360, MaxNameLength);

    auto* lblNummer = AddLabel(frame, QStringLiteral("lblEmpfängernummer"),
                               QStringLiteral("&Rufnummer"), 75, 960, 810, 195);
    pnlEmpfaenger_ = AddPanel3D(frame, QStringLiteral("pnlEmpfänger"), 75, 1200, 900, 375);
    txtEmpfaengernummer_ =
        AddTextBox(pnlEmpfaenger_, QStringLiteral("txtEmpfängernummer"), 900, 375, MaxNumberLength);
    lblNummer->setBuddy(txtEmpfaengernummer_);

    auto* lblNachricht = AddLabel(frame, QStringLiteral("lblNachricht"),
                                  QStringLiteral("Standar&d-Nachricht"), 1680, 960, 1380, 195);
    pnlNachricht_ = AddPanel3D(frame, QStringLiteral("pnlNachricht"), 1680, 1200, 1620, 375);
    txtNachricht_ =
        AddTextBox(pnlNachricht_, QStringLiteral("txtNachricht"), 1620, 375, MaxMessageLength);
    lblNachricht->setBuddy(txtNachricht_);
    // Our own popup (the main window's Edit menu) replaces the text box's menu.
    txtNachricht_->setContextMenuPolicy(Qt::PreventContextMenu);
    KeepTextLegibleWhenDisabled(txtEmpfaengernummer_);
    KeepTextLegibleWhenDisabled(txtNachricht_);

    auto* lblText = AddLabel(frame, QStringLiteral("lblText"),
                             QStringLiteral("Nachricht nicht länger als 15 Zeichen! Rufnummer "
                                            "7-stellig!"),
                             240, 1680, 2895, 495);
    lblText->setAlignment(Qt::AlignCenter);
    lblText->setWordWrap(true);

    cmdNEU_ = AddColumnButton(frame, QStringLiteral("cmdNEU"), QStringLiteral("Ne&u"), 240,
                              HelpBookButtons);
    cmdNeu_speichern_ = AddColumnButton(frame, QStringLiteral("cmdNeu_speichern"),
                                        QStringLiteral("&Speichern"), 240, HelpBookButtons);
    cmdaendernspeichern_ = AddColumnButton(frame, QStringLiteral("cmdändernspeichern"),
                                           QStringLiteral("&Speichern"), 240, HelpBookButtons);
    cmdAendern_ = AddColumnButton(frame, QStringLiteral("cmdÄndern"), QStringLiteral("&Ändern"),
                                  600, HelpBookButtons);
    cmdNeu_Abbrechen_ = AddColumnButton(frame, QStringLiteral("cmdNeu_Abbrechen"),
                                        QStringLiteral("&Abbrechen"), 600, HelpBookButtons);
    cmdLoeschen_ = AddColumnButton(frame, QStringLiteral("cmdLöschen"), QStringLiteral("&Löschen"),
                                   960, HelpBookButtons);
    cmdAbbrechen_ = AddColumnButton(frame, QStringLiteral("cmdAbbrechen"),
                                    QStringLiteral("&Abbrechen"), 1320, HelpBookButtons);
    cmdHilfe_ = AddColumnButton(frame, QStringLiteral("cmdHilfe"), QStringLiteral("&Hilfe"), 1680,
                                HelpNone);
    cmdNEU_->setDefault(true);

    txtDatensatznummer_ = new QLineEdit(frame);
    txtDatensatznummer_->setObjectName(QStringLiteral("txtDatensatznummer"));
    txtDatensatznummer_->setFocusPolicy(Qt::NoFocus);
    txtDatensatznummer_->hide();

    QWidget* order[] = {txtName_,
                        txtEmpfaengernummer_,
                        txtNachricht_,
                        cmdNeu_speichern_,
                        cmdaendernspeichern_,
                        cmdNEU_,
                        cmdNeu_Abbrechen_,
                        cmdAendern_,
                        cmdLoeschen_,
                        cmdAbbrechen_,
                        cmdHilfe_,
                        cboName_};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }

    connect(cboName_, &QComboBox::currentIndexChanged, this, &FrmEmpfaenger::ShowChosen);
    connect(cmdAendern_, &QPushButton::clicked, this, &FrmEmpfaenger::Change);
    connect(cmdNEU_, &QPushButton::clicked, this, &FrmEmpfaenger::New);
    connect(cmdaendernspeichern_, &QPushButton::clicked, this, &FrmEmpfaenger::SaveChange);
    connect(cmdNeu_speichern_, &QPushButton::clicked, this, &FrmEmpfaenger::SaveNew);
    connect(cmdNeu_Abbrechen_, &QPushButton::clicked, this, &FrmEmpfaenger::AbandonEdit);
    connect(cmdLoeschen_, &QPushButton::clicked, this, &FrmEmpfaenger::Delete);
    connect(cmdAbbrechen_, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdHilfe_, &QPushButton::clicked, this, &FrmEmpfaenger::ShowHelp);

    for (QLineEdit* box : {txtName_, txtEmpfaengernummer_, txtNachricht_}) {
        box->installEventFilter(this);
    }
    // A stored name longer than the limit may be shortened but never grow again.
    connect(txtName_, &QLineEdit::textEdited, this,
            [this](const QString& text) { AllowNameLength(int(text.size())); });
    FilterComposedText(
        txtName_, [](const QString& text) { return !text.contains(u','); },
        [this] { ShowMessage(state_, this, NoSpecialCharacters); });
    FilterComposedText(
        txtNachricht_, [](const QString& text) { return CheckMessageCharacters(text) == 0; },
        [this] { ShowMessage(state_, this, AllowedCharactersMessage, MsgIcon::None); });

    CentreWindow(this);
    FillList();
    LeaveEdit();
    cboName_->setFocus();
}

FrmEmpfaenger::~FrmEmpfaenger() = default;

void FrmEmpfaenger::done(int result) {
    // The main window's message belonged to a recipient that may now be changed or gone.
    if (state_.Main != nullptr) {
        state_.Main->ClearMessage();
    }
    QDialog::done(result);
}

void FrmEmpfaenger::SetMode(Mode mode) {
    mode_ = mode;
    const bool browse = mode == Mode::Browse;
    pnlNamecbo_->setVisible(browse);
    pnlnametxt_->setVisible(!browse);
    pnlEmpfaenger_->setEnabled(!browse);
    pnlNachricht_->setEnabled(!browse);
    txtNachricht_->setEnabled(!browse);
    cmdNEU_->setVisible(browse);
    cmdAendern_->setVisible(browse);
    cmdLoeschen_->setVisible(browse);
    cmdAbbrechen_->setVisible(browse);
    cmdaendernspeichern_->setVisible(mode == Mode::Change);
    cmdNeu_speichern_->setVisible(mode == Mode::New);
    cmdNeu_Abbrechen_->setVisible(!browse);
    // The access key reaches whichever name element is shown.
    lblName_->setBuddy(browse ? static_cast<QWidget*>(cboName_) : txtName_);
}

void FrmEmpfaenger::LeaveEdit() {
    SetMode(Mode::Browse);
    txtEmpfaengernummer_->clear();
    txtNachricht_->clear();
}

void FrmEmpfaenger::Reset() {
    LeaveEdit();
    FillList();
    cboName_->setFocus();
}

void FrmEmpfaenger::FillList() {
    QList<RecipientEntry> entries = ListRecipients(state_.BookPath());
    SortRecipients(entries);
    const QSignalBlocker blocker(cboName_);
    cboName_->clear();
    for (const RecipientEntry& e : entries) {
        cboName_->addItem(e.Name, e.Slot);
    }
    cboName_->setCurrentIndex(-1);
}

int FrmEmpfaenger::ChosenSlot() const {
    return cboName_->currentIndex() < 0 ? 0 : cboName_->currentData().toInt();
}

void FrmEmpfaenger::ShowChosen(int index) {
    if (index < 0) {
        return;
    }
    const RecipientRecord record = ReadRecipient(state_.BookPath(), ChosenSlot());
    txtEmpfaengernummer_->setText(record.Number);
    txtDatensatznummer_->setText(TrimBlanks(record.RecordNumber));
    txtNachricht_->setText(TrimBlanks(record.Message));
}

void FrmEmpfaenger::Change() {
    ShowHourglass();
    if (txtEmpfaengernummer_->text().isEmpty()) {
        ShowNormalPointer();
        ShowMessage(state_, this,
                    QStringLiteral("Bitte wählen Sie einen Namen aus, der geändert werden soll!"));
        cboName_->setFocus();
        return;
    }
    SetMode(Mode::Change);
    // A name stored longer than the box takes (up to the record's 30 characters) is shown and
    // kept whole; only what is typed is held to the limit.
    AllowNameLength(int(cboName_->currentText().size()));
    txtName_->setText(cboName_->currentText());
    txtName_->setFocus();
    ShowNormalPointer();
}

void FrmEmpfaenger::New() {
    ShowHourglass();
    SetMode(Mode::New);
    AllowNameLength(MaxNameLength);
    txtName_->clear();
    txtEmpfaengernummer_->clear();
    txtNachricht_->clear();
    txtName_->setFocus();
    ShowNormalPointer();
}

// The checks stop at the first failure and leave the user's input for correcting it.
bool FrmEmpfaenger::FieldsPass() {
    const QString name = txtName_->text();
    const QString number = txtEmpfaengernummer_->text();
    if (name.isEmpty()) {
        ShowMessage(state_, this, QStringLiteral("Geben Sie einen beliebigen Namen ein"));
        FocusField(txtName_);
        return false;
    }
    // The book takes a name holding the free-slot marker for a deleted entry: the recipient would
    // vanish from the list and be overwritten by the next addition.
    if (name.contains(FreeSlotMarker)) {
        ShowMessage(state_, this, NoSpecialCharacters);
        FocusField(txtName_);
        return false;
    }
    // The command line's name form cannot reach such a name: "/#..." is its direct form, so a
    // launcher for it would page nobody.
    if (!NameFormCanReach(name)) {
        ShowMessage(state_, this, QStringLiteral("Geben Sie den Namen ohne # am Anfang ein!"));
        FocusField(txtName_);
        return false;
    }
    if (number.isEmpty()) {
        ShowMessage(state_, this, QStringLiteral("Geben Sie zum Namen eine Rufnummer ein"));
        FocusField(txtEmpfaengernummer_);
        return false;
    }
    if (number.size() < MaxNumberLength) {
        ShowMessage(state_, this, QStringLiteral("Sie müssen 7 Ziffern eingeben"));
        FocusField(txtEmpfaengernummer_);
        return false;
    }
    // Seven decimal digits: a sign, a separator or a blank would be dialled as they stand.
    if (!IsDecimalNumber(number)) {
        ShowMessage(state_, this, QStringLiteral("Bitte nur Zahlen eingeben"));
        txtEmpfaengernummer_->clear();
        FocusField(txtEmpfaengernummer_);
        return false;
    }
    return true;
}

void FrmEmpfaenger::SaveChange() {
    // A failed check keeps change mode and the typing, as saving a new recipient does.
    if (!FieldsPass()) {
        return;
    }
    if (!ChangeRecipient(state_.BookPath(), ChosenSlot(), txtName_->text(),
                         txtEmpfaengernummer_->text(), txtNachricht_->text())) {
        ShowMessage(state_, this, NotSaved);
        txtName_->setFocus();
        return;
    }
    Reset();
}

void FrmEmpfaenger::SaveNew() {
    if (!FieldsPass()) {
        return;
    }
    if (AddRecipient(state_.BookPath(), txtName_->text(), txtEmpfaengernummer_->text(),
                     txtNachricht_->text()) == 0) {
        ShowMessage(state_, this, NotSaved);
        txtName_->setFocus();
        return;
    }
    FillList();
    LeaveEdit();
    cboName_->setFocus();
}

void FrmEmpfaenger::AbandonEdit() {
    Reset();
}

void FrmEmpfaenger::Delete() {
    if (txtEmpfaengernummer_->text().isEmpty()) {
        ShowMessage(state_, this,
                    QStringLiteral("Bitte wählen Sie einen Namen aus, der gelöscht werden soll!"));
        cboName_->setFocus();
        return;
    }
    if (ShowMessage(state_, this, QStringLiteral("Soll der Empfänger wirklich gelöscht werden?"),
                    MsgIcon::Question, MsgButtons::YesNo) != QMessageBox::Yes) {
        return;
    }
    if (!DeleteRecipient(state_.BookPath(), ChosenSlot())) {
        ShowMessage(state_, this, NotSaved);
        return;
    }
    Reset();
}

void FrmEmpfaenger::ShowHelp() {
    ShowHelpTopic(state_, parentWidget(), HelpRecipients);
}

// While editing, the default and cancel buttons are hidden: Enter then does nothing (no default
// button is shown, so QDialog finds none), and Esc abandons the edit like "&Abbrechen" beside
// the save button, writing nothing. In browse mode Esc closes the dialog as usual.
void FrmEmpfaenger::keyPressEvent(QKeyEvent* event) {
    if (mode_ != Mode::Browse && event->key() == Qt::Key_Escape && event->modifiers() == 0) {
        AbandonEdit();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FrmEmpfaenger::AllowNameLength(int length) {
    txtName_->setMaxLength(std::max(MaxNameLength, length));
}

bool FrmEmpfaenger::FilterNameKey(QKeyEvent* key) {
    if (!key->text().contains(u',')) {
        return false;
    }
    ShowMessage(state_, this, NoSpecialCharacters);
    return true;
}

// Every typed character outside the message set is refused, Enter and control characters
// included. Tab, Esc and Delete are no typed characters: they move the focus, leave the edit
// and delete as usual.
bool FrmEmpfaenger::FilterMessageKey(QKeyEvent* key) {
    switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Escape:
        case Qt::Key_Delete:
            return false;
        default:
            break;
    }
    const QString text = key->text();
    if (text.isEmpty()) {
        return false;
    }
    if (std::all_of(text.begin(), text.end(),
                    [](QChar c) { return MessageKeyPasses(c.unicode()); })) {
        return false;
    }
    ShowMessage(state_, this, AllowedCharactersMessage, MsgIcon::None);
    return true;
}

void FrmEmpfaenger::ShowEditMenu() {
    if (state_.Main == nullptr) {
        return;
    }
    txtNachricht_->setFocus(Qt::MouseFocusReason);
    EditMenu& menu = state_.Main->EditMenu();
    menu.Cut()->setVisible(true);
    menu.Log()->setVisible(true);
    menu.Paste()->setVisible(!QApplication::clipboard()->text().isEmpty());
    menu.Copy()->setVisible(true);
    menu.Popup();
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
            if (watched == txtName_ || watched == txtEmpfaengernummer_) {
                auto* box = static_cast<QLineEdit*>(watched);
                const QString trimmed = TrimTrailingBlanks(box->text());
                if (trimmed != box->text()) {
                    box->setText(trimmed);
                }
            }
            SelectAllText();
            break;
        }
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (watched == txtName_ && FilterNameKey(key)) {
                return true;
            }
            if (watched == txtNachricht_ && FilterMessageKey(key)) {
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            if (watched == txtNachricht_ &&
                static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
                ShowEditMenu();
                return true;
            }
            break;
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace rufblitz
