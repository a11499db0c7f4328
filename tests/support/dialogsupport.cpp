// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/dialogsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTest>

#include "common/helpcontext.h"
#include "support/testsupport.h"

namespace rufblitz::test {

struct MessageBoxAnswerer::Impl {
    QList<QMessageBox::StandardButton> queue;
    QStringList texts;
    QList<QMessageBox::Icon> icons;
    QTimer timer;
    QPointer<QMessageBox> lastAnswered;
};

MessageBoxAnswerer::MessageBoxAnswerer() : impl_(std::make_unique<Impl>()) {
    impl_->timer.setInterval(5);
    QObject::connect(&impl_->timer, &QTimer::timeout, [impl = impl_.get()] {
        if (impl->queue.isEmpty()) {
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || box == impl->lastAnswered || !box->isVisible()) {
            return;
        }
        impl->lastAnswered = box;
        impl->texts << box->text();
        impl->icons << box->icon();
        const QMessageBox::StandardButton which = impl->queue.takeFirst();
        if (QAbstractButton* b = box->button(which)) {
            b->click();
        } else {
            box->done(which);
        }
    });
    impl_->timer.start();
}

MessageBoxAnswerer::~MessageBoxAnswerer() = default;

void MessageBoxAnswerer::Answer(QMessageBox::StandardButton button) {
    impl_->queue << button;
}
QStringList MessageBoxAnswerer::Texts() const {
    WaitWhileBoxesShow();
    return impl_->texts;
}
QList<QMessageBox::Icon> MessageBoxAnswerer::Icons() const {
    WaitWhileBoxesShow();
    return impl_->icons;
}
bool MessageBoxAnswerer::WaitUntilAnswered(int timeoutMs) const {
    return WaitFor([this] { return impl_->queue.isEmpty(); }, timeoutMs);
}

void MessageBoxAnswerer::WaitWhileBoxesShow() const {
    // A box shows as the action that asks for it runs; once none has shown for a while, an
    // answer still queued is for a box that did not come.
    QElapsedTimer quiet;
    quiet.start();
    WaitFor(
        [this, &quiet] {
            if (qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr) {
                quiet.restart();
            }
            return impl_->queue.isEmpty() || quiet.elapsed() > 300;
        },
        5000);
}
int MessageBoxAnswerer::Pending() const {
    return static_cast<int>(impl_->queue.size());
}

// A box must be met by two looks in a row, so it is closed 300 to 600 ms after it appears: one
// opened 100 ms after a look is noted at 300 and closed at 600.
UnexpectedBoxes::UnexpectedBoxes() {
    timer_.setInterval(300);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            seen_ = nullptr;
            return;
        }
        // A box still there on the second look has been left unanswered.
        if (box == seen_) {
            Texts << box->text();
            box->done(QMessageBox::No);
            seen_ = nullptr;
        } else {
            seen_ = box;
        }
    });
    timer_.start();
}

std::unique_ptr<QObject> InstallHelpKeyFor(ProgramState& state) {
    // The handler is found as the child of qApp that was not there before the call.
    const QObjectList before = qApp->children();
    InstallHelpKey(state);
    std::unique_ptr<QObject> handler;
    for (QObject* o : qApp->children()) {
        if (!before.contains(o)) {
            handler.reset(o);
        }
    }
    return handler;
}

QStringList ItemTexts(const QComboBox* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) {
        texts << list->itemText(i);
    }
    return texts;
}

void ShowActive(QWidget* window, const char* what) {
    window->show();
    ActivateAgain(window, what);
}

void ActivateAgain(QWidget* window, const char* what) {
    if (window->isActiveWindow()) {
        return;
    }
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window)) {
        qWarning("%s is not active", what);
    }
}

}  // namespace rufblitz::test
