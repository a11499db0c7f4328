// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/windowdrag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace rufblitz {

namespace {

// Moves a window by one of its frames. The window manager does it when it can (as a title-bar
// drag); without one (a bare X server) we follow the mouse ourselves.
class WindowDragFilter final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* frame = qobject_cast<QWidget*>(watched);
        if (frame == nullptr) {
            return false;
        }
        QWidget* window = frame->window();
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* me = static_cast<QMouseEvent*>(event);
                if (QWindow* handle = window->windowHandle();
                    handle != nullptr && handle->startSystemMove()) {
                    return true;
                }
                dragging_ = true;
                grab_ = me->globalPosition().toPoint() - window->frameGeometry().topLeft();
                return true;
            }
            case QEvent::MouseMove:
                if (dragging_) {
                    window->move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() -
                                 grab_);
                    return true;
                }
                break;
            case QEvent::MouseButtonRelease:
                if (dragging_) {
                    dragging_ = false;
                    return true;
                }
                break;
            default:
                break;
        }
        return false;
    }

  private:
    bool dragging_ = false;
    QPoint grab_;
};

}  // namespace

void EnableWindowDrag(QWidget* frame) {
    frame->installEventFilter(new WindowDragFilter(frame));
}

}  // namespace rufblitz
