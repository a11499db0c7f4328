// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

namespace rufblitz {

// The program's icon, drawn from resources/rufblitz.svg at build time (tools/iconrender) as
// premultiplied ARGB pixels, one image a size.
struct IconImage {
    int size;
    const unsigned int* pixels;
};
extern const IconImage ProgramIconImages[];
extern const int ProgramIconImageCount;

// The icon of every window of the program.
QIcon ProgramIcon();

}  // namespace rufblitz
