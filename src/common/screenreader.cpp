// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/screenreader.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include "common/announcer.h"
#include "common/elements.h"

namespace rufblitz {

namespace {

// What an element is to a screen reader, kept with the element; the factory below reads it when
// the accessibility bridge first asks for the element.
constexpr char PartProperty[] = "rufblitzScreenReaderPart";
constexpr char SpeaksEntryProperty[] = "rufblitzSpeaksEntry";
enum class Part { Decoration = 1, Graphic, StatusBar };

// Never showing, without a name and tied to nothing.
class DecorationAccessible final : public QAccessibleWidget {
  public:
    explicit DecorationAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Border) {}
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
    QString text(QAccessible::Text) const override { return {}; }
    QList<std::pair<QAccessibleInterface*, QAccessible::Relation>> relations(
        QAccessible::Relation) const override {
        return {};
    }
};

QAccessibleInterface* MarkedPart(const QString&, QObject* object) {
    const QVariant part = object->property(PartProperty);
    auto* widget = qobject_cast<QWidget*>(object);
    if (!part.isValid() || widget == nullptr) {
        return nullptr;
    }
    switch (Part(part.toInt())) {
        case Part::Decoration:
            return new DecorationAccessible(widget);
        case Part::Graphic:
            return new QAccessibleWidget(widget, QAccessible::Graphic);
        case Part::StatusBar:
            return new QAccessibleWidget(widget, QAccessible::StatusBar);
    }
    return nullptr;
}

// Tells the entry that a key press in the closed list chose.
class EntryTeller final : public QObject {
  public:
    explicit EntryTeller(QComboBox* list) : QObject(list), list_(list) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && !list_->view()->isVisible()) {
            // Once the list has taken the key.
            QTimer::singleShot(0, this, [this, before = list_->currentIndex()] {
                if (list_->currentIndex() != before && list_->currentIndex() >= 0 &&
                    !list_->view()->isVisible()) {
                    Tell(list_->currentText());
                }
            });
        }
        return false;
    }

  private:
    // Through the window's announcer, else one of the window's own (not of a frame, whose name a
    // screen reader would say as well).
    void Tell(const QString& entry) {
        auto* announcer = list_->window()->findChild<Announcer*>();
        if (announcer == nullptr) {
            announcer = new Announcer(list_->window(), Announcer::InWindow);
        }
        announcer->Announce(entry);
    }

    QComboBox* list_;
};

void Mark(QWidget* widget, Part part) {
    static const bool installed = [] {
        QAccessible::installFactory(&MarkedPart);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(PartProperty, int(part));
}

}  // namespace

QString SpokenCaption(const QString& caption) {
    QString spoken;
    spoken.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size()) {
            ++i;  // the next character is spoken, also a second "&"
        }
        spoken += caption[i];
    }
    return spoken;
}

void TieLabel(QLabel* label, QWidget* input) {
    label->setBuddy(input);
    const QString name = SpokenCaption(label->text());
    input->setAccessibleName(name);
    if (auto* combo = qobject_cast<QComboBox*>(input)) {
        if (combo->isEditable()) {
            // It speaks through the line inside it as well, which also says what it holds.
            combo->lineEdit()->setAccessibleName(name);
        } else if (!combo->property(SpeaksEntryProperty).toBool()) {
            SpeakChosenEntry(combo);
        }
    }
}

void SpeakChosenEntry(QComboBox* list) {
    list->setProperty(SpeaksEntryProperty, true);
    const auto describe = [list] {
        list->setAccessibleDescription(list->currentIndex() >= 0 ? list->currentText() : Tag(list));
    };
    QObject::connect(list, &QComboBox::currentTextChanged, list, describe);
    describe();
    // A change of the description is not spoken (Qt 6.4 sends it without the text): an entry
    // chosen by the keys while the list is closed is announced. One chosen in the open list was
    // heard there, and the list is read anew when the focus comes back to it.
    list->installEventFilter(new EntryTeller(list));
}

void HideFromScreenReader(QWidget* decoration) {
    Mark(decoration, Part::Decoration);
}

void ShowAsGraphic(QWidget* picture, const QString& name) {
    Mark(picture, Part::Graphic);
    picture->setAccessibleName(name);
}

void ShowAsStatusBar(QWidget* frame) {
    Mark(frame, Part::StatusBar);
}

}  // namespace rufblitz
