// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace rufblitz {

// The program-wide mouse pointer: the hourglass while the program works, the arrow otherwise.
void ShowHourglass();
void ShowNormalPointer();

}  // namespace rufblitz
