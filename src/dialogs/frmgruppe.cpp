#include "dialogs/frmgruppe.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <optional>

#include "common/elements.h"
#include "common/helpcontext.h"
#include "common/mainwindowlink.h"
#include "common/messagebox.h"
#include "common/pointer.h"
#include "common/programstate.h"
#include "common/twips.h"
#include "common/windowdrag.h"
#include "platform/dde.h"
#include "platform/paths.h"
#include "platform/progmanservice.h"
#include "platform/text.h"

namespace rufblitz {

namespace {

const QString ProgManName = QStringLiteral("ProgMan");
const QString ProgManTopic = QStringLiteral("Progman");
const QString LineEnd = QStringLiteral("\r\n");
constexpr int ExecuteLimitMs = 10000;
constexpr int ShortLimitMs = 5000;

// Program Manager is outside the program: whatever fails in a conversation below (no server, a
// refused command, no answer in time), the next step runs. A refusal is reported to the caller,
// who tells the user once every step has run; a missing server answers nothing and is not told,
// as on Windows.

QString RequestGroupList(const DdeRegistry& registry) {
    DdeConversation conversation;
    QString reply;
    if (conversation.Connect(registry, ProgManName, ProgManTopic)) {
        reply = conversation.Request(QStringLiteral("PROGMAN"), ShortLimitMs);
    }
    conversation.Close();
    return reply;
}

// One command in a conversation of its own, under the hourglass. (Program Manager wanted time
// to settle after the connect; our service answers within the call and needs none.) Nothing
// when it was carried out or no server answered; the server's reason (perhaps empty) when it
// refused the command or answered too late.
std::optional<QString> Execute(const DdeRegistry& registry, const QString& command, int limitMs) {
    ShowHourglass();
    std::optional<QString> refusal;
    DdeConversation conversation;
    if (conversation.Connect(registry, ProgManName, ProgManTopic)) {
        QString problem;
        if (!conversation.Execute(command, limitMs, &problem)) {
            refusal = problem;
        }
    }
    conversation.Close();
    ShowNormalPointer();
    return refusal;
}

std::optional<QString> CreateGroup(const DdeRegistry& registry, const QString& name,
                                   const QString& path) {
    return Execute(
        registry,
        QStringLiteral("[CreateGroup(") + name + QLatin1Char(',') + path + QStringLiteral(")]"),
        ExecuteLimitMs);
}

std::optional<QString> AddItem(const DdeRegistry& registry, const QString& commandLine,
                               const QString& title) {
    return Execute(registry,
                   QStringLiteral("[AddItem(") + commandLine + QLatin1Char(',') + title +
                       QStringLiteral(",,)]"),
                   ExecuteLimitMs);
}

void ShowGroup(const DdeRegistry& registry, const QString& name, const QString& showCommand) {
    // A group that is not there shows as the refusal of the item that goes into it.
    Execute(registry,
            QStringLiteral("[ShowGroup(") + name + QStringLiteral(",  ") + showCommand +
                QStringLiteral(")]"),
            ShortLimitMs);
}

// The group names of a list: the text before each CR LF. A last piece without CR LF is no
// entry of the list.
QStringList ListedGroups(const QString& list) {
    QStringList groups = list.split(LineEnd);
    groups.removeLast();
    return groups;
}

// A group exists when the list names it exactly. A mere part of a listed name (Zube within
// Zubehör) is another group: taking it for an existing one would send the item to a group
// that is not there.
bool GroupExists(const QString& list, const QString& group) {
    return !group.isEmpty() && list.split(LineEnd).contains(group);
}

}  // namespace

QString ItemCommandLine(const QString& programDirectory, const QString& recipientName) {
    // Plain concatenation, so a program in "/" gives "//rufblitz": the same file.
    return programDirectory + QStringLiteral("/rufblitz /") + TrimTrailingBlanks(recipientName);
}

QString ItemTitle(const QString& recipientName) {
    return QStringLiteral("Rufblitz-  ") + TrimTrailingBlanks(recipientName);
}

FrmGruppe::FrmGruppe(ProgramState& state, QWidget* parent) : QDialog(parent), state_(state) {
    setObjectName(QStringLiteral("frmGruppe"));
    MakeToolWindow(this);
    ResizeTwips(this, 4695, 1515);

    QGroupBox* frame = MakeFrame3D(this, QStringLiteral("Frame3D1"), QString());
    PlaceTwips(frame, 60, 0, 4575, 1455);
    EnableWindowDrag(frame);

    QFrame* panel = AddPanel3D(frame, QStringLiteral("Panel3D1"), 120, 240, 3135, 360);
    groupList_ = new QComboBox(panel);
    groupList_->setObjectName(QStringLiteral("cboGruppen"));
    groupList_->setEditable(true);
    // Enter chooses OK; it must not add the typed text to the list.
    groupList_->setInsertPolicy(QComboBox::NoInsert);
    // The name counts as typed: completing "Zube" to "Zubehör" would pick another group.
    groupList_->setCompleter(nullptr);
    PlaceTwips(groupList_, 30, 30, 3075, 300);
    SetHelpContext(groupList_, HelpIcon);

    auto* text2 = new QPlainTextEdit(frame);
    text2->setObjectName(QStringLiteral("Text2"));
    text2->setPlainText(
        QStringLiteral("Wählen Sie die Programm-Gruppe aus, in der das Icon installiert wird. Sie "
                       "können hier auch eine neue Gruppe angeben."));
    text2->setReadOnly(true);
    text2->setFrameStyle(QFrame::NoFrame);
    text2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text2->setTabChangesFocus(true);
    ApplyDarkBlueText(text2);
    PlaceTwips(text2, 120, 700, 3135, 630);

    okButton_ =
        AddButton(frame, QStringLiteral("cmdOK"), QStringLiteral("&OK"), 3360, 240, 1095, 375);
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &FrmGruppe::PlaceIcon);

    cancelButton_ = AddButton(frame, QStringLiteral("cmdAbbrechen"), QStringLiteral("&Abbrechen"),
                              3360, 720, 1095, 375);
    // Esc rejects the dialog as this button does.
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

    // The group list as Program Manager gave it, never shown. Tests read it by its element name.
    replyBox_ = new QPlainTextEdit(frame);
    replyBox_->setObjectName(QStringLiteral("Text1"));
    PlaceTwips(replyBox_, 3360, 840, 1095, 495);
    replyBox_->setVisible(false);

    SetTabOrder({groupList_, okButton_, cancelButton_, replyBox_, text2});

    CentreWindow(this);

    const QString reply = RequestGroupList(state_.Dde);
    replyBox_->setPlainText(reply);
    state_.GroupListText = reply;
    groupList_->addItems(ListedGroups(reply));
    groupList_->setCurrentIndex(-1);
    groupList_->setEditText(QStringLiteral("Rufblitz"));
    groupList_->setFocus();
}

FrmGruppe::~FrmGruppe() = default;

void FrmGruppe::PlaceIcon() {
    const QString group = groupList_->currentText();
    const QString name = state_.Main != nullptr ? state_.Main->RecipientName() : QString();
    std::optional<QString> refusal;
    if (!GroupExists(state_.GroupListText, group)) {
        refusal = CreateGroup(state_.Dde, group, WindowsDirectory());
    }
    ShowGroup(state_.Dde, group, QStringLiteral("1"));
    const std::optional<QString> itemRefusal =
        AddItem(state_.Dde, ItemCommandLine(ExecutableDirectory(), name), ItemTitle(name));
    ShowGroup(state_.Dde, group, QStringLiteral("2"));
    // The first refusal is the cause: an item cannot go into a group that was not made.
    if (!refusal) {
        refusal = itemRefusal;
    }
    if (refusal) {
        // The dialog stays open, so that the user can choose another group or cancel.
        QString text = QStringLiteral("Das Icon für %1 konnte nicht abgelegt werden!")
                           .arg(TrimTrailingBlanks(name));
        if (!refusal->isEmpty()) {
            text += QLatin1Char('\n') + *refusal;
        }
        ShowMessage(state_, this, text, MsgIcon::Stop);
        groupList_->setFocus(Qt::OtherFocusReason);
        return;
    }
    accept();
}

}  // namespace rufblitz

// In this object rather than in one with every class's: what links a part gets only that part.
#include "moc_frmgruppe.cpp"
