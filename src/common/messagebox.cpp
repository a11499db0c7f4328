// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/messagebox.h"

#include "common/console.h"
#include "common/programstate.h"

namespace rufblitz {

QMessageBox::StandardButton ShowMessage(ProgramState& state, QWidget* parent, const QString& text,
                                        MsgIcon icon, MsgButtons buttons) {
    if (state.Shared.Headless) {
        TellOnConsole(text);
        return buttons == MsgButtons::YesNo ? QMessageBox::Yes : QMessageBox::Ok;
    }
    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("Rufblitz"));
    box.setText(text);
    switch (icon) {
        case MsgIcon::Stop:
            box.setIcon(QMessageBox::Critical);
            break;
        case MsgIcon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case MsgIcon::None:
            box.setIcon(QMessageBox::NoIcon);
            break;
    }
    if (buttons == MsgButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    return QMessageBox::StandardButton(box.exec());
}

}  // namespace rufblitz
