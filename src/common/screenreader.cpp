// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/screenreader.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVariant>
#include <QWidget>

namespace rufblitz {

namespace {

// What an element is to a screen reader, kept with the element; the factory below reads it when
// the accessibility bridge first asks for the element.
constexpr char PartProperty[] = "rufblitzScreenReaderPart";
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
    // An editable combo box speaks through the line inside it as well.
    if (auto* combo = qobject_cast<QComboBox*>(input); combo != nullptr && combo->isEditable()) {
        combo->lineEdit()->setAccessibleName(name);
    }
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
