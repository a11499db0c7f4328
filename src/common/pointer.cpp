// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/pointer.h"

#include <QApplication>

namespace rufblitz {

void ShowHourglass() {
    if (QApplication::overrideCursor() != nullptr) {
        QApplication::changeOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
}

void ShowNormalPointer() {
    while (QApplication::overrideCursor() != nullptr) {
        QApplication::restoreOverrideCursor();
    }
}

}  // namespace rufblitz
