// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/typingrule.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>
#include <optional>

namespace rufblitz {

namespace {

class TypingRuleFilter final : public QObject {
  public:
    TypingRuleFilter(QLineEdit* box, TypingRule rule)
        : QObject(box), box_(box), rule_(std::move(rule)) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            return Key(static_cast<QKeyEvent*>(event));
        }
        if (event->type() == QEvent::InputMethod) {
            return InputMethod(static_cast<QInputMethodEvent*>(event));
        }
        if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            const QMimeData* data = drop->mimeData();
            if (data != nullptr && data->hasText() && !rule_.passes(data->text())) {
                drop->setDropAction(Qt::IgnoreAction);
                drop->ignore();
                // Told once the drag is over: the dragging program waits for our answer.
                QTimer::singleShot(0, box_, rule_.tell);
                return true;
            }
        }
        return false;
    }

  private:
    // The box as it was when a composition began; selectionStart is -1 when nothing was selected.
    struct Before {
        QString text;
        int cursor = 0;
        int selectionStart = -1;
        int selectionLength = 0;
    };

    // A refused key is discarded before the box sees it.
    bool Key(QKeyEvent* key) {
        // Free keys are tested first because some of them carry text, such as "\t" for Tab, which
        // the rule would otherwise judge.
        if (rule_.freeKeys.contains(key->key())) {
            return false;
        }
        if (rule_.editShortcutsPass &&
            (key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Copy) ||
             key->matches(QKeySequence::Paste))) {
            return false;
        }
        // Arrows and modifier keys carry no text and pass. Backspace carries "\b", so it passes
        // only if the rule accepts that character or the key is listed as free.
        if (key->text().isEmpty() || rule_.passes(key->text())) {
            return false;
        }
        rule_.tell();
        return true;
    }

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
        if (event->commitString().isEmpty() || rule_.passes(event->commitString())) {
            return false;
        }
        // This event runs through the same filter again: with no preedit and no commit text it is
        // let through, and the box drops its composition before the text is restored.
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
        rule_.tell();
        return true;
    }

    QLineEdit* box_;
    TypingRule rule_;
    bool composing_ = false;
    std::optional<Before> before_;
};

}  // namespace

// The box owns the filter, which goes with it. Both `passes` and `tell` must be set, as they are
// called without a test.
void ApplyTypingRule(QLineEdit* box, TypingRule rule) {
    box->installEventFilter(new TypingRuleFilter(box, std::move(rule)));
}

}  // namespace rufblitz
