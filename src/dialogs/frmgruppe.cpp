// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/frmgruppe.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "common/elements.h"
#include "common/helpcontext.h"
#include "common/mainwindowlink.h"
#include "common/messagebox.h"
#include "common/pointer.h"
#include "common/programstate.h"
#include "common/twips.h"
#include "common/windowdrag.h"
#include "platform/launcherstore.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace rufblitz {

namespace {

// The recipient as its launcher names it: without blanks and tabs at the end, as launchers have
// always been placed, so that one placed again starts and is called the same.
QString LauncherName(const QString& recipientName) {
    QStringView name(recipientName);
    while (!name.isEmpty() && (name.back() == u' ' || name.back() == u'\t')) {
        name.chop(1);
    }
    return name.toString();
}

}  // namespace

QStringList ItemArguments(const QString& programDirectory, const QString& recipientName) {
    // Plain concatenation, so a program in "/" gives "//rufblitz": the same file.
    return {programDirectory + QStringLiteral("/rufblitz"),
            QLatin1Char('/') + LauncherName(recipientName)};
}

QString ItemTitle(const QString& recipientName) {
    return QStringLiteral("Rufblitz-  ") + LauncherName(recipientName);
}

FrmGruppe::FrmGruppe(ProgramState& state, LauncherStore& store, QWidget* parent)
    : QDialog(parent), state_(state), store_(store) {
    setObjectName(QStringLiteral("frmGruppe"));
    // Named as the menu names it: no title bar shows it, but a screen reader says it.
    setWindowTitle(QStringLiteral("Icon ablegen"));
    MakeToolWindow(this);
    ResizeTwips(this, 4695, 1515);

    // The frame's caption names the group list: a screen reader says it as the list's label.
    // No access key: a frame's key goes to the element in it that last had the focus, and here
    // every element is in the frame.
    QGroupBox* frame =
        MakeFrame3D(this, QStringLiteral("Frame3D1"), QStringLiteral("Programm-Gruppe"));
    PlaceTwips(frame, 60, 0, 4575, 1455);
    EnableWindowDrag(frame);

    Panel3D* panel = AddPanel3D(frame, QStringLiteral("Panel3D1"), 120, 240, 3135, 360);
    groupList_ = new QComboBox(frame);
    groupList_->setObjectName(QStringLiteral("cboGruppen"));
    groupList_->setEditable(true);
    // Enter chooses OK; it must not add the typed text to the list.
    groupList_->setInsertPolicy(QComboBox::NoInsert);
    // The name counts as typed: completing "Zube" to "Zubehör" would pick another group.
    groupList_->setCompleter(nullptr);
    PlaceTwips(groupList_, 30, 30, 3075, 300);
    panel->Hold(groupList_, groupList_->geometry());
    SetHelpContext(groupList_, HelpIcon);

    auto* explanation = new QPlainTextEdit(frame);
    explanation->setObjectName(QStringLiteral("Text2"));
    explanation->setPlainText(
        QStringLiteral("Wählen Sie die Programm-Gruppe aus, in der das Icon installiert wird. Sie "
                       "können hier auch eine neue Gruppe angeben."));
    explanation->setReadOnly(true);
    explanation->setFrameStyle(QFrame::NoFrame);
    explanation->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    explanation->setTabChangesFocus(true);
    ApplyDarkBlueText(explanation);
    PlaceTwips(explanation, 120, 700, 3135, 630);
    explanation->setAccessibleName(QStringLiteral("Hinweis"));
    groupList_->setAccessibleName(frame->title());
    groupList_->lineEdit()->setAccessibleName(frame->title());
    groupList_->setAccessibleDescription(explanation->toPlainText());

    okButton_ =
        AddButton(frame, QStringLiteral("cmdOK"), QStringLiteral("&OK"), 3360, 240, 1095, 375);
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &FrmGruppe::PlaceIcon);

    cancelButton_ = AddButton(frame, QStringLiteral("cmdAbbrechen"), QStringLiteral("&Abbrechen"),
                              3360, 720, 1095, 375);
    // Esc rejects the dialog as this button does.
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

    SetTabOrder({groupList_, okButton_, cancelButton_, explanation});

    CentreWindow(this);

    listedGroups_ = store_.Groups();
    groupList_->addItems(listedGroups_);
    groupList_->setCurrentIndex(-1);
    groupList_->setEditText(QStringLiteral("Rufblitz"));
    groupList_->setFocus();
}

FrmGruppe::~FrmGruppe() = default;

void FrmGruppe::PlaceIcon() {
    const QString group = groupList_->currentText();
    const QString name =
        state_.Shared.Main != nullptr ? state_.Shared.Main->RecipientName() : QString();
    ShowHourglass();
    QString problem;
    // A group is one the list names exactly: a mere part of a listed name (Zube within Zubehör)
    // is another group, and taking it for an existing one would leave the launcher nowhere.
    if (!listedGroups_.contains(group)) {
        problem = store_.CreateGroup(group);
    }
    if (problem.isEmpty()) {
        problem =
            store_.AddLauncher(group, ItemTitle(name), ItemArguments(ExecutableDirectory(), name));
    }
    ShowNormalPointer();
    if (!problem.isEmpty()) {
        // The dialog stays open, so that the user can choose another group or cancel.
        ShowMessage(state_, this,
                    QStringLiteral("Das Icon für %1 konnte nicht abgelegt werden!\n%2")
                        .arg(TrimTrailingBlanks(name), problem),
                    MsgIcon::Stop);
        groupList_->setFocus(Qt::OtherFocusReason);
        return;
    }
    accept();
}

}  // namespace rufblitz

// In this object rather than in one with every class's: what links a part gets only that part.
#include "moc_frmgruppe.cpp"
