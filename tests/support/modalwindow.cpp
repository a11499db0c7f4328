// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/modalwindow.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

namespace rufblitz::test {

struct WhenModal::Impl {
    QTimer timer;
    QElapsedTimer age;
    bool ran = false;
};

WhenModal::WhenModal(const QString& objectName, std::function<void(QDialog*)> action,
                     std::function<bool(QDialog*)> ready, int timeoutMs)
    : impl_(std::make_unique<Impl>()) {
    impl_->age.start();
    impl_->timer.setInterval(5);
    // The lambda holds a bare pointer to Impl. That holds good because the timer is part of Impl,
    // so its connection ends with it.
    QObject::connect(&impl_->timer, &QTimer::timeout,
                     [impl = impl_.get(), objectName, action = std::move(action),
                      ready = std::move(ready), timeoutMs] {
                         // Checked before the dialog, so one that turns up after the limit is left
                         // alone and Ran() stays false.
                         if (impl->age.elapsed() > timeoutMs) {
                             impl->timer.stop();
                             return;
                         }
                         auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                         if (dialog == nullptr || dialog->objectName() != objectName ||
                             !dialog->isVisible() || (ready && !ready(dialog))) {
                             return;
                         }
                         // Stopped first: the action may open a loop of its own.
                         impl->timer.stop();
                         // Set before the action, so Ran() is already true while the action is
                         // still running.
                         impl->ran = true;
                         action(dialog);
                     });
    impl_->timer.start();
}

WhenModal::~WhenModal() = default;

bool WhenModal::Ran() const {
    return impl_->ran;
}

}  // namespace rufblitz::test
