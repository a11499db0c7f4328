// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace rufblitz {

// The windows are designed in twips (1/1440 inch), as the program's forms were; these turn them
// into pixels at the screen's logical resolution.
int TwipsToPixelsX(int twips);
int TwipsToPixelsY(int twips);
// Geometry in twips: left, top, width, height relative to the parent.
void PlaceTwips(QWidget* widget, int left, int top, int width, int height);
void ResizeTwips(QWidget* widget, int width, int height);

// Centres a window on its screen: left = (screen width - width) / 2, likewise top.
void CentreWindow(QWidget* window);

}  // namespace rufblitz
