// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace rufblitz {

namespace {

// Without a screen, or with a resolution that is not positive, 96 dpi is taken, at which 15 twips
// make one pixel.
double LogicalDpi(bool x) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return 96.0;
    }
    const double dpi = x ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY();
    return dpi > 0 ? dpi : 96.0;
}

// Rounds to the nearest pixel: 100 twips at 96 dpi are 6.67 and give 7.
int ToPixels(int twips, bool x) {
    return int(std::lround(twips * LogicalDpi(x) / 1440.0));
}

}  // namespace

int TwipsToPixelsX(int twips) {
    return ToPixels(twips, true);
}
int TwipsToPixelsY(int twips) {
    return ToPixels(twips, false);
}

void PlaceTwips(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(TwipsToPixelsX(left), TwipsToPixelsY(top), TwipsToPixelsX(width),
                        TwipsToPixelsY(height));
}

void ResizeTwips(QWidget* widget, int width, int height) {
    widget->setFixedSize(TwipsToPixelsX(width), TwipsToPixelsY(height));
}

// Call it once the size is final: a window 400 wide on a screen 1024 wide starts 312 from the
// screen's left edge.
void CentreWindow(QWidget* window) {
    const QScreen* screen =
        window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->geometry();
    window->move(area.left() + (area.width() - window->width()) / 2,
                 area.top() + (area.height() - window->height()) / 2);
}

}  // namespace rufblitz
