// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/frmumbuchen.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QTimer>

#include "common/elements.h"
#include "common/helpcontext.h"
#include "common/inputchecks.h"
#include "common/inputrules.h"
#include "common/mainwindowlink.h"
#include "common/messagebox.h"
#include "common/programstate.h"
#include "common/twips.h"
#include "common/windowdrag.h"
#include "dialogs/frmsenden.h"

namespace rufblitz {

namespace {

// Shows every character of the password as "*" and never the last one typed in the clear.
class PasswordStyle final : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter) {
            return '*';
        }
        if (hint == SH_LineEdit_PasswordMaskDelay) {
            return 0;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The password box keeps its caret where it was when it gets the focus; Qt would select the
// whole text on Tab.
class PasswordEdit final : public QLineEdit {
  public:
    using QLineEdit::QLineEdit;

  protected:
    void focusInEvent(QFocusEvent* event) override {
        const Qt::FocusReason reason = event->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
            reason == Qt::ShortcutFocusReason) {
            QFocusEvent plain(event->type(), Qt::OtherFocusReason);
            QLineEdit::focusInEvent(&plain);
            return;
        }
        QLineEdit::focusInEvent(event);
    }
};

}  // namespace

FrmUmbuchen::FrmUmbuchen(ProgramState& state, QWidget* parent) : QDialog(parent), state_(state) {
    setObjectName(QStringLiteral("frmUmbuchen"));
    // Named as the menu names it: no title bar shows it, but a screen reader says it.
    setWindowTitle(QStringLiteral("Empfänger umbuchen"));
    MakeToolWindow(this);
    ResizeTwips(this, 4200, 2400);

    QGroupBox* frame =
        MakeFrame3D(this, QStringLiteral("fraUmbuchen"), QStringLiteral("Empfänger Umbuchen"));
    PlaceTwips(frame, 60, 60, 4080, 2280);
    EnableWindowDrag(frame);

    constexpr FormRowLayout row{240, 1500, 255, 1860, 360};
    auto addRow = [&](QLineEdit* box, const QString& name, const QString& caption, int top,
                      int limit) {
        AddFormRow(frame, box, name, caption, row, top, 1200, HelpReRegistration);
        box->setMaxLength(limit);
        return box;
    };
    ownNumberBox_ = addRow(new QLineEdit, QStringLiteral("txtSCALLNummer"),
                           QStringLiteral("E&mpfängernr."), 330, MaxNumberLength);
    passwordBox_ = addRow(new PasswordEdit, QStringLiteral("txtLegitimation"),
                          QStringLiteral("Empfänger&ID"), 780, PasswordLength);
    postalCodeBox_ = addRow(new QLineEdit, QStringLiteral("txtPLZ"), QStringLiteral("neue &PLZ"),
                            1230, PostalCodeLength);

    passwordBox_->setEchoMode(QLineEdit::Password);
    auto* passwordStyle = new PasswordStyle;
    passwordStyle->setParent(passwordBox_);
    passwordBox_->setStyle(passwordStyle);
    // Nothing of the password reaches the clipboard or a drag.
    passwordBox_->setContextMenuPolicy(Qt::NoContextMenu);
    passwordBox_->setDragEnabled(false);

    auto addButton = [&](const QString& name, const QString& caption, int left) {
        return AddButton(frame, name, caption, left, 1740, 1500, 390, HelpReRegistration);
    };
    reRegisterButton_ = addButton(QStringLiteral("Befehl1"), QStringLiteral("&Umbuchen"), 300);
    cancelButton_ = addButton(QStringLiteral("Befehl2"), QStringLiteral("&Abbrechen"), 2280);
    reRegisterButton_->setDefault(true);
    connect(reRegisterButton_, &QPushButton::clicked, this, &FrmUmbuchen::ReRegister);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

    SetTabOrder({ownNumberBox_, passwordBox_, postalCodeBox_, reRegisterButton_, cancelButton_});
    ownNumberBox_->installEventFilter(this);
    postalCodeBox_->installEventFilter(this);

    ownNumberBox_->setText(state_.Settings.SCALLNr);
    CentreWindow(this);
    ownNumberBox_->setFocus();
    ownNumberBox_->selectAll();
}

FrmUmbuchen::~FrmUmbuchen() = default;

bool FrmUmbuchen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn &&
        (watched == ownNumberBox_ || watched == postalCodeBox_)) {
        SelectAllText();
    }
    return QDialog::eventFilter(watched, event);
}

bool FrmUmbuchen::InputsAreValid() {
    const auto problem =
        CheckReRegistration(ownNumberBox_->text(), passwordBox_->text(), postalCodeBox_->text());
    if (!problem) {
        return true;
    }
    ShowMessage(state_, this, problem->Message, MsgIcon::Stop);
    switch (problem->Where) {
        case ReRegistrationField::OwnNumber:
            ownNumberBox_->setFocus();
            break;
        case ReRegistrationField::Password:
            passwordBox_->setFocus();
            break;
        case ReRegistrationField::PostalCode:
            postalCodeBox_->setFocus();
            break;
    }
    return false;
}

void FrmUmbuchen::ReRegister() {
    if (!InputsAreValid()) {
        return;
    }
    // The dialog stays open beneath the call, as its boxes still show what is sent.
    auto* call = new FrmSenden(
        state_,
        ReRegistrationRequest{ownNumberBox_->text(), passwordBox_->text(), postalCodeBox_->text()},
        this);
    call->setAttribute(Qt::WA_DeleteOnClose);
    connect(call, &QDialog::finished, this, &FrmUmbuchen::ReRegistrationEnded);
    call->show();
}

void FrmUmbuchen::ReRegistrationEnded() {
    accept();

    // The main window's focus moves two elements on, as two presses of Tab would. Only once
    // the main window is active again: until then the focus it would move is this dialog's.
    if (state_.Shared.Main != nullptr) {
        MainWindowLink* main = state_.Shared.Main;
        QTimer::singleShot(0, main->Window(), [main] { main->MoveFocusOn(2); });
    }
}

void FrmUmbuchen::done(int result) {
    if (state_.Shared.Main != nullptr) {
        state_.Shared.Main->SetStatusText(state_.Shared.OutcomeText());
    }
    QDialog::done(result);
}

}  // namespace rufblitz

// In this object rather than in one with every class's: what links a part gets only that part.
#include "moc_frmumbuchen.cpp"
