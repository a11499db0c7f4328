// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/frmrufgruppen.h"

#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>

#include "common/elements.h"
#include "common/elementtable.h"
#include "common/helpcontext.h"
#include "common/messagebox.h"
#include "common/programstate.h"
#include "common/recipientorder.h"
#include "common/screenreader.h"
#include "common/twips.h"
#include "common/windowdrag.h"
#include "platform/text.h"
#include "storage/recipients.h"

namespace rufblitz {

namespace {

const QString NewGroupName = QStringLiteral("Neue Gruppe");
// Added to the shown text alone; the plain member name stays in the item's Qt::UserRole data,
// where MemberToggled reads it.
const QString NotInBook = QStringLiteral(" (fehlt)");
const QColor MissingMemberColour(0x80, 0x80, 0x80);

// The dialog's elements in twips inside its frame; the two lists are built beside the table.
constexpr int ButtonHeight = 375;
// The name box sits 30 twips inside its panel on each side: 2655 - 2 * 30 = 2595 wide and 360 - 2
// * 30 = 300 high. A change to the panel's size needs the same change here.
constexpr Element GroupElements[] = {
    {ElementKind::Label, "lblGruppen", nullptr, 120, 300, 1200, 195, "&Gruppen"},
    {ElementKind::Label, "lblGruppenname", nullptr, 2460, 300, 1200, 195, "Na&me"},
    {ElementKind::Panel, "pnlGruppenname", nullptr, 2460, 540, 2655, 360},
    {ElementKind::TextBox, "txtGruppenname", "pnlGruppenname", 30, 30, 2595, 300, "", HelpGroups,
     MaxGroupNameLength},
    {ElementKind::Label, "lblMitglieder", nullptr, 2460, 1020, 1200, 195, "Mi&tglieder"},
    {ElementKind::Button, "cmdNeu", nullptr, 120, 2940, 1035, ButtonHeight, "&Neu", HelpGroups},
    {ElementKind::Button, "cmdLöschen", nullptr, 1260, 2940, 1035, ButtonHeight, "&Löschen",
     HelpGroups},
    {ElementKind::Button, "cmdOK", nullptr, 5280, 540, 1155, ButtonHeight, "&OK", HelpGroups},
    {ElementKind::Button, "cmdAbbrechen", nullptr, 5280, 1020, 1155, ButtonHeight, "&Abbrechen",
     HelpGroups},
    {ElementKind::Button, "cmdHilfe", nullptr, 5280, 2940, 1155, ButtonHeight, "&Hilfe"},
};

// The parent owns the list. Editing in place is off, so a group's name changes through the name
// box, where Rename carries it into groups_.
QListWidget* AddList(QWidget* parent, const QString& name, int left, int top, int width,
                     int height) {
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    list->setLineWidth(1);
    PlaceTwips(list, left, top, width, height);
    SetHelpContext(list, HelpGroups);
    return list;
}

// Members and group names compare as the settings file keeps them: blanks and tabs around them
// do not count.
bool HoldsName(const QStringList& names, const QString& name) {
    return FindName(names, name, {.Trimmed = true}) >= 0;
}

// A group of that name among `groups`.
bool NameTaken(const QList<RecipientGroup>& groups, const QString& name) {
    QStringList names;
    for (const RecipientGroup& g : groups) {
        names << g.Name;
    }
    return HoldsName(names, name);
}

// The groups as the file will hold them: the names without the blanks the file drops anyway.
QList<RecipientGroup> AsStored(QList<RecipientGroup> groups) {
    // Works on its own copy, so groups_ keeps the text as typed and the dialog can go on with it
    // if saving fails.
    for (RecipientGroup& g : groups) {
        g.Name = TrimBlanksAndTabs(g.Name);
    }
    return groups;
}

}  // namespace

FrmRufgruppen::FrmRufgruppen(ProgramState& state, QWidget* parent)
    : QDialog(parent), state_(state) {
    setObjectName(QStringLiteral("frmRufgruppen"));
    // Named as the menu names it: no title bar shows it, but a screen reader says it.
    setWindowTitle(QStringLiteral("Gruppen"));
    MakeToolWindow(this);
    ResizeTwips(this, 6615, 3540);
    SetHelpContext(this, HelpGroups);

    QGroupBox* frame =
        MakeFrame3D(this, QStringLiteral("fraRufgruppen"), QStringLiteral("Empfängergruppen"));
    PlaceTwips(frame, 0, 0, 6615, 3540);
    EnableWindowDrag(frame);

    const ElementTable elements(frame, GroupElements);
    nameBox_ = elements.Get<QLineEdit>("txtGruppenname");
    newButton_ = elements.Get<QPushButton>("cmdNeu");
    deleteButton_ = elements.Get<QPushButton>("cmdLöschen");
    okButton_ = elements.Get<QPushButton>("cmdOK");
    cancelButton_ = elements.Get<QPushButton>("cmdAbbrechen");
    helpButton_ = elements.Get<QPushButton>("cmdHilfe");
    groupList_ = AddList(frame, QStringLiteral("lstGruppen"), 120, 540, 2175, 2280);
    memberList_ = AddList(frame, QStringLiteral("lstMitglieder"), 2460, 1260, 2655, 2055);
    nameBox_->setFrame(false);
    // A list takes its label's caption as its name only: a screen reader learns of no label of
    // a list (Qt gives lists no "labelled by").
    TieLabel(elements.Get<QLabel>("lblGruppen"), groupList_);
    TieLabel(elements.Get<QLabel>("lblGruppenname"), nameBox_);
    TieLabel(elements.Get<QLabel>("lblMitglieder"), memberList_);
    okButton_->setDefault(true);

    SetTabOrder({groupList_, newButton_, deleteButton_, nameBox_, memberList_, okButton_,
                 cancelButton_, helpButton_});

    connect(groupList_, &QListWidget::currentRowChanged, this, &FrmRufgruppen::ShowGroup);
    connect(nameBox_, &QLineEdit::textEdited, this, &FrmRufgruppen::Rename);
    // A click anywhere on a recipient checks or unchecks it, Space does for the current one;
    // the items are not user-checkable themselves, or a click on the box would count twice.
    connect(memberList_, &QListWidget::itemClicked, this, [](QListWidgetItem* item) {
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    connect(memberList_, &QListWidget::itemChanged, this, &FrmRufgruppen::MemberToggled);
    memberList_->installEventFilter(this);
    connect(newButton_, &QPushButton::clicked, this, &FrmRufgruppen::New);
    connect(deleteButton_, &QPushButton::clicked, this, &FrmRufgruppen::Delete);
    connect(okButton_, &QPushButton::clicked, this, &FrmRufgruppen::Save);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton_, &QPushButton::clicked, this,
            [this] { ShowHelpTopic(state_, parentWidget(), HelpGroups); });

    QList<RecipientEntry> entries = ListRecipients(state_.Paths.BookPath());
    SortRecipients(entries);
    for (const RecipientEntry& e : entries) {
        // A member is a name: two recipients of one name are one choice.
        const QString name = TrimBlanksAndTabs(e.Name);
        if (!name.isEmpty() && CanBeMember(name) && !HoldsName(offered_, name)) {
            offered_.append(name);
        }
    }
    stored_ = LoadGroups(state_.Paths.IniPath());
    groups_ = stored_;

    CentreWindow(this);
    FillGroupList();
    groupList_->setFocus();
}

FrmRufgruppen::~FrmRufgruppen() = default;

bool FrmRufgruppen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == memberList_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Space || key->key() == Qt::Key_Select) &&
            key->modifiers() == Qt::NoModifier) {
            if (QListWidgetItem* item = memberList_->currentItem()) {
                item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked
                                                                      : Qt::Checked);
            }
            // Swallowed even with no current item, so that the list's own handling of the key does
            // not follow. Space with a modifier goes on to the list.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FrmRufgruppen::FillGroupList() {
    groupList_->clear();
    for (const RecipientGroup& g : groups_) {
        groupList_->addItem(g.Name);
    }
    if (groups_.isEmpty()) {
        // With no row to choose, no row change would come, so the empty state is set directly.
        ShowGroup(-1);
    } else {
        groupList_->setCurrentRow(0);
    }
}

void FrmRufgruppen::ShowGroup(int row) {
    // The items below are already in the list when their state is set, so each sends itemChanged.
    // Without the flag MemberToggled would take these for the user's changes to the group.
    filling_ = true;
    memberList_->clear();
    // Row -1 means no group: the name box, the member list and the delete button are then
    // disabled.
    const bool chosen = row >= 0 && row < groups_.size();
    nameBox_->setEnabled(chosen);
    memberList_->setEnabled(chosen);
    deleteButton_->setEnabled(chosen);
    if (!chosen) {
        nameBox_->clear();
        filling_ = false;
        return;
    }
    const RecipientGroup& group = groups_[row];
    nameBox_->setText(group.Name);
    auto add = [this](const QString& text, const QString& member, bool checked) {
        auto* item = new QListWidgetItem(text, memberList_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setData(Qt::UserRole, member);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        return item;
    };
    for (const QString& name : offered_) {
        add(name, name, HoldsName(group.Members, name));
    }
    // Members the book no longer holds stay until the user unchecks them.
    QStringList missing;
    for (const QString& member : group.Members) {
        // A missing member stored twice gets one row. With "Berta" offered and the members "Anna",
        // "anna", "Berta", the list shows "Berta" checked, then "Anna (fehlt)" checked.
        if (!HoldsName(offered_, member) && !HoldsName(missing, member)) {
            missing.append(member);
            add(member + NotInBook, member, true)->setForeground(MissingMemberColour);
        }
    }
    filling_ = false;
}

void FrmRufgruppen::Rename(const QString& text) {
    const int row = groupList_->currentRow();
    if (row < 0 || row >= groups_.size()) {
        return;
    }
    // Kept as typed, blanks and unusable names included; Save judges the name, so the user can
    // pass through an empty box while typing.
    groups_[row].Name = text;
    groupList_->item(row)->setText(text);
}

void FrmRufgruppen::MemberToggled(QListWidgetItem* item) {
    const int row = groupList_->currentRow();
    if (filling_ || row < 0 || row >= groups_.size()) {
        return;
    }
    const QString name = item->data(Qt::UserRole).toString();
    QStringList& members = groups_[row].Members;
    // Members keep their place and spelling as stored; a new one goes to the end.
    if (item->checkState() == Qt::Checked) {
        if (!HoldsName(members, name)) {
            members.append(name);
        }
    } else {
        members.removeIf([&](const QString& m) { return HoldsName({m}, name); });
    }
}

void FrmRufgruppen::New() {
    QString name = NewGroupName;
    // Counts up from 2 to the first free name: with "Neue Gruppe" and "Neue Gruppe 2" taken, the
    // result is "Neue Gruppe 3".
    for (int n = 2; NameTaken(groups_, name); ++n) {
        name = NewGroupName + QLatin1Char(' ') + QString::number(n);
    }
    // The group must be in groups_ before its row becomes current, because ShowGroup reads groups_
    // at that row.
    groups_.append({name, {}});
    groupList_->addItem(name);
    groupList_->setCurrentRow(int(groups_.size()) - 1);
    nameBox_->setFocus();
    nameBox_->selectAll();
}

void FrmRufgruppen::Delete() {
    const int row = groupList_->currentRow();
    if (row < 0 || row >= groups_.size()) {
        return;
    }
    const QString question = QStringLiteral("Wollen Sie die Gruppe %1 löschen?")
                                 .arg(TrimBlanksAndTabs(groups_[row].Name));
    AskQuestion(state_, this, question, [this, row](bool yes) {
        if (yes) {
            DeleteGroup(row);
        }
    });
}

void FrmRufgruppen::DeleteGroup(int row) {
    groups_.removeAt(row);
    {
        // While the item goes, the list would show its neighbour by its old row.
        const QSignalBlocker blocker(groupList_);
        delete groupList_->takeItem(row);
        groupList_->setCurrentRow(std::min(row, int(groups_.size()) - 1));
    }
    ShowGroup(groupList_->currentRow());
    groupList_->setFocus();
}

int FrmRufgruppen::FirstNameProblem(QString& message) const {
    for (qsizetype i = 0; i < groups_.size(); ++i) {
        message = GroupNameProblem(groups_[i].Name);
        // Compares with the groups before this one only, so of two equal names the later is
        // reported: "A", "B", "a" gives 2.
        if (message.isEmpty() && NameTaken(groups_.mid(0, i), groups_[i].Name)) {
            message = QStringLiteral("Es gibt schon eine Gruppe mit diesem Namen!");
        }
        if (!message.isEmpty()) {
            return int(i);
        }
    }
    return -1;
}

void FrmRufgruppen::Save() {
    QString message;
    const int bad = FirstNameProblem(message);
    if (bad >= 0) {
        ShowMessage(state_, this, message, MsgIcon::Stop);
        groupList_->setCurrentRow(bad);
        nameBox_->setFocus();
        nameBox_->selectAll();
        return;
    }
    // Unchanged groups leave the file alone: a settings file from Windows keeps every byte,
    // and so do lines of the section that the groups do not show (edited by hand).
    const QList<RecipientGroup> groups = AsStored(groups_);
    if (groups != stored_ && !SaveGroups(state_.Paths.IniPath(), groups)) {
        ShowMessage(state_, this, QStringLiteral("Die Gruppen konnten nicht gespeichert werden!"));
        return;
    }
    accept();
}

}  // namespace rufblitz

// In this object rather than in one with every class's: what links a part gets only that part.
#include "moc_frmrufgruppen.cpp"
