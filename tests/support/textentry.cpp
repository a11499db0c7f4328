// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/textentry.h"

#include <QApplication>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QWidget>

namespace rufblitz::test {

void CommitComposedText(QWidget* widget, const QString& text) {
    // A dead key first shows its accent as the text being composed, then commits the result.
    QInputMethodEvent preedit(text.right(1), {});
    QApplication::sendEvent(widget, &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(widget, &commit);
}

void DropText(QWidget* widget, const QString& text) {
    QMimeData data;
    data.setText(text);
    const QPointF at = widget->rect().center();
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &drop);
    // What follows a drop (our message) runs on the next pass of the event loop.
    QCoreApplication::processEvents();
}

}  // namespace rufblitz::test
