// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/programicon.h"

#include <QImage>
#include <QPixmap>

namespace rufblitz {

QIcon ProgramIcon() {
    QIcon icon;
    for (int i = 0; i < ProgramIconImageCount; ++i) {
        const IconImage& image = ProgramIconImages[i];
        // The pixels are constant data of the program: the image only refers to them.
        const QImage pixels(reinterpret_cast<const uchar*>(image.pixels), image.size, image.size,
                            QImage::Format_ARGB32_Premultiplied);
        icon.addPixmap(QPixmap::fromImage(pixels));
    }
    return icon;
}

}  // namespace rufblitz
