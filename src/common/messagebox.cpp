// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/messagebox.h"

#include <QMessageBox>
#include <utility>

#include "common/console.h"
#include "common/programstate.h"

namespace rufblitz {

namespace {

QMessageBox* MakeBox(QWidget* parent, const QString& text, MsgIcon icon) {
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->setWindowTitle(QStringLiteral("Rufblitz"));
    box->setText(text);
    switch (icon) {
        case MsgIcon::Stop:
            box->setIcon(QMessageBox::Critical);
            break;
        case MsgIcon::Question:
            box->setIcon(QMessageBox::Question);
            break;
        case MsgIcon::None:
            box->setIcon(QMessageBox::NoIcon);
            break;
    }
    return box;
}

}  // namespace

void ShowMessage(ProgramState& state, QWidget* parent, const QString& text, MsgIcon icon,
                 std::function<void()> closed) {
    if (state.Shared.Headless) {
        TellOnConsole(text);
        if (closed) {
            closed();
        }
        return;
    }
    QMessageBox* box = MakeBox(parent, text, icon);
    box->setStandardButtons(QMessageBox::Ok);
    if (closed) {
        QObject::connect(box, &QDialog::finished, box, [closed = std::move(closed)] { closed(); });
    }
    box->show();
}

void AskQuestion(ProgramState& state, QWidget* parent, const QString& text,
                 std::function<void(bool yes)> answered) {
    if (state.Shared.Headless) {
        TellOnConsole(text);
        answered(true);
        return;
    }
    QMessageBox* box = MakeBox(parent, text, MsgIcon::Question);
    box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box->setDefaultButton(QMessageBox::Yes);
    QObject::connect(box, &QDialog::finished, box, [answered = std::move(answered)](int button) {
        answered(button == QMessageBox::Yes);
    });
    box->show();
}

}  // namespace rufblitz
