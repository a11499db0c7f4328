// SPDX-License-Identifier: GPL-3.0-or-later
// The entry of the window module librufblitz-windows.so, which the program loads by this name
// when it shows a window (see RunProgram).
#include "shell/windows.h"

extern "C" __attribute__((visibility("default"))) int RufblitzRunWindows(int argc, char** argv) {
    return rufblitz::RunWithWindows(argc, argv);
}
