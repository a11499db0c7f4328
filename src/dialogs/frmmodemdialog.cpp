// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/frmmodemdialog.h"

#include <QClipboard>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/elements.h"
#include "common/helpcontext.h"
#include "common/programstate.h"
#include "platform/datafile.h"
#include "transmission/calltrace.h"

namespace rufblitz {

FrmModemdialog::FrmModemdialog(ProgramState& state, QWidget* parent)
    : QDialog(parent), state_(state) {
    setObjectName(QStringLiteral("frmModemdialog"));
    setWindowTitle(QStringLiteral("Modemdialog des letzten Rufs"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFont(ProgramFont());
    SetHelpContext(this, HelpModemDialogue);

    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("txtModemdialog"));
    text_->setAccessibleName(QStringLiteral("Modemdialog"));
    text_->setReadOnly(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Qt's own menu would speak English; copying is by the button and Ctrl+C.
    text_->setContextMenuPolicy(Qt::NoContextMenu);
    SetHelpContext(text_, HelpModemDialogue);

    copyButton_ = new QPushButton(QStringLiteral("&Kopieren"), this);
    copyButton_->setObjectName(QStringLiteral("cmdKopieren"));
    copyButton_->setAutoDefault(false);
    SetHelpContext(copyButton_, HelpModemDialogue);
    closeButton_ = new QPushButton(QStringLiteral("&Schließen"), this);
    closeButton_->setObjectName(QStringLiteral("cmdSchließen"));
    closeButton_->setDefault(true);
    SetHelpContext(closeButton_, HelpModemDialogue);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(copyButton_);
    buttons->addWidget(closeButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_, 1);
    layout->addLayout(buttons);

    connect(copyButton_, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(text_->toPlainText()); });
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::close);

    ShowTrace();
    // Room for a line with a long dial string, and for a whole page's trace.
    const QFontMetrics metrics(text_->font());
    resize(metrics.horizontalAdvance(QLatin1Char('0')) * 84 + 40, metrics.lineSpacing() * 34 + 80);
    text_->setFocus();
}

FrmModemdialog::~FrmModemdialog() = default;

void FrmModemdialog::ShowTrace() {
    const QString path = CallTracePath(state_.Paths.ProgramDirectory);
    const DataFileRead read = path.isEmpty() ? DataFileRead{DataFileRead::Missing, {}}
                                             : ReadDataFile(path, MaxTraceBytes);
    if (read.outcome == DataFileRead::Read && !read.bytes.isEmpty()) {
        // Not UTF-8 (edited elsewhere) shows replacement characters rather than nothing.
        text_->setPlainText(QString::fromUtf8(read.bytes));
        copyButton_->setEnabled(true);
        return;
    }
    text_->setPlainText(read.outcome == DataFileRead::Unreadable
                            ? QStringLiteral("Die Datei %1 kann nicht gelesen werden.")
                                  .arg(QFileInfo(path).fileName())
                            : QStringLiteral("Es wurde noch kein Ruf aufgezeichnet."));
    copyButton_->setEnabled(false);
}

}  // namespace rufblitz

// In this object rather than in one with every class's: what links a part gets only that part.
#include "moc_frmmodemdialog.cpp"
