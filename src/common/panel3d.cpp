// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/panel3d.h"

#include <QEvent>

#include "common/screenreader.h"

namespace rufblitz {

Panel3D::Panel3D(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    HideFromScreenReader(this);
}

Panel3D::~Panel3D() = default;

void Panel3D::Hold(QWidget* input, const QRect& inside) {
    if (input->parentWidget() != parentWidget()) {
        input->setParent(parentWidget());
    }
    input->setGeometry(inside.translated(pos()));
    stackUnder(input);
    input_ = input;
}

void Panel3D::setVisible(bool visible) {
    QFrame::setVisible(visible);
    if (input_ != nullptr) {
        input_->setVisible(visible);
    }
}

void Panel3D::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange && input_ != nullptr) {
        input_->setEnabled(isEnabled());
    }
    QFrame::changeEvent(event);
}

}  // namespace rufblitz

// In this object rather than in one with every class's: what links a part gets only that part.
#include "moc_panel3d.cpp"
