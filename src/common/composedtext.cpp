/*
 * Watches a line edit through an event filter and discards composed or dropped text that the
 * caller's rule refuses. A composition is followed from its first preedit text to its commit, and
 * the box's state is noted at the start so that a refusal can restore it. Accepted text goes on to
 * the box untouched.
 */
#include "common/composedtext.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>
#include <optional>

namespace rufblitz {

namespace {

class ComposedTextFilter final : public QObject {
  public:
    ComposedTextFilter(QLineEdit* box, std::function<bool(const QString&)> passes,
                       std::function<void()> tell)
        : QObject(box), box_(box), passes_(std::move(passes)), tell_(std::move(tell)) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::InputMethod) {
            return InputMethod(static_cast<QInputMethodEvent*>(event));
        }
        if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            const QMimeData* data = drop->mimeData();
            if (data != nullptr && data->hasText() && !passes_(data->text())) {
                // IgnoreAction tells the drag's source that nothing was taken, so a move does not
                // delete the text there.
                drop->setDropAction(Qt::IgnoreAction);
                drop->ignore();
                // Told once the drag is over: the dragging program waits for our answer.
                QTimer::singleShot(0, box_, tell_);
                return true;
            }
        }
        return false;
    }

  private:
    struct Before {
        QString text;
        int cursor = 0;
        // QLineEdit reports -1 while nothing is selected; InputMethod then restores the cursor
        // instead of a selection.
        int selectionStart = -1;
        int selectionLength = 0;
    };

    bool InputMethod(QInputMethodEvent* event) {
        if (!composing_ && !event->preeditString().isEmpty()) {
            // A composition starts and may take the selection with it: remember the box as the
            // user saw it, so that a refused result leaves it so.
            composing_ = true;
            before_ = {box_->text(), box_->cursorPosition(), box_->selectionStart(),
                       int(box_->selectedText().size())};
        }
        if (event->preeditString().isEmpty()) {
            composing_ = false;
        }
        if (event->commitString().isEmpty() || passes_(event->commitString())) {
            return false;
        }
        // The refused event is kept from the box, which would go on showing the preedit text; this
        // empty event ends it. It passes through this filter too, but with no commit text it
        // returns false above, so the nesting stops after one level.
        QInputMethodEvent end;  // no text, no composition
        QCoreApplication::sendEvent(box_, &end);
        composing_ = false;
        if (before_) {
            box_->setText(before_->text);
            if (before_->selectionStart >= 0) {
                box_->setSelection(before_->selectionStart, before_->selectionLength);
            } else {
                box_->setCursorPosition(before_->cursor);
            }
            before_.reset();
        }
        tell_();
        return true;
    }

    QLineEdit* box_;
    std::function<bool(const QString&)> passes_;
    std::function<void()> tell_;
    bool composing_ = false;
    std::optional<Before> before_;
};

}  // namespace

// The filter is a child of `box` and is deleted with it. What `passes` and `tell` refer to must
// stay valid as long as the box.
void FilterComposedText(QLineEdit* box, std::function<bool(const QString& text)> passes,
                        std::function<void()> tell) {
    box->installEventFilter(new ComposedTextFilter(box, std::move(passes), std::move(tell)));
}

}  // namespace rufblitz
