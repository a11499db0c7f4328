// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QTimer>
#include <utility>

#include "common/screenreader.h"

namespace rufblitz {

namespace {

class NotificationAccessible final : public QAccessibleWidget {
  public:
    explicit NotificationAccessible(Announcer* announcer)
        : QAccessibleWidget(announcer, QAccessible::Notification) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            return static_cast<const QLabel*>(widget())->text();
        }
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* AnnouncerAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String(Announcer::staticMetaObject.className())) {
        return new NotificationAccessible(static_cast<Announcer*>(object));
    }
    return nullptr;
}

}  // namespace

Announcer::Announcer(QWidget* parent, Place place) : QLabel(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(&AnnouncerAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("lblAnsage"));
    // Heard, never seen: no label fitting may give it room. Not showing before it has something
    // to say.
    setFixedSize(0, 0);
    hide();
    if (place == InStatusBar) {
        ShowAsStatusBar(parent);
    }
}

Announcer::~Announcer() = default;

void Announcer::Announce(const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    ++announcements_;
    if (window()->isActiveWindow()) {
        Show(text);
        return;
    }
    if (pending_.isEmpty()) {
        window()->installEventFilter(this);
    }
    pending_ = text;
}

bool Announcer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window() && event->type() == QEvent::WindowActivate && !pending_.isEmpty()) {
        watched->removeEventFilter(this);
        // After the focus has come back too, which the window's activation brings.
        QTimer::singleShot(
            0, this, [this, text = std::exchange(pending_, QString()), number = announcements_] {
                // Unless a later announcement has come meanwhile.
                if (number == announcements_) {
                    Show(text);
                }
            });
    }
    return QLabel::eventFilter(watched, event);
}

void Announcer::Show(const QString& text) {
    setText(text);
    // Showing again is what makes a screen reader speak, also the same text once more.
    hide();
    show();
}

void Announcer::paintEvent(QPaintEvent*) {}

}  // namespace rufblitz

// In this object rather than in one with every class's: what links a part gets only that part.
#include "moc_announcer.cpp"
