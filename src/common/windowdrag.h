// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace rufblitz {

// The dialogs have no title bar: pressing any mouse button on `frame` moves its whole window,
// as a title-bar drag does.
void EnableWindowDrag(QWidget* frame);

}  // namespace rufblitz
