// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/accessibletree.h"

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <QAccessibleInterface>
#include <QLabel>
#include <QWidget>
#include <algorithm>

#include "support/testsupport.h"

namespace rufblitz::test {

namespace {

AccessibilityEvents* catcher = nullptr;

QString ValueOf(QAccessibleInterface* iface) {
    if (QAccessibleTextInterface* text = iface->textInterface()) {
        return text->text(0, text->characterCount());
    }
    return iface->text(QAccessible::Value);
}

void Collect(QAccessibleInterface* iface, const QString& parentPath, bool parentShowing,
             QList<AccessibleElement>& into, int depth) {
    // A cycle in a broken tree must not hang the test.
    if (iface == nullptr || !iface->isValid() || depth > 64) {
        return;
    }
    AccessibleElement e;
    e.object = iface->object();
    e.objectName = e.object != nullptr ? e.object->objectName() : QString();
    e.role = iface->role();
    e.name = iface->text(QAccessible::Name);
    e.description = iface->text(QAccessible::Description);
    e.value = ValueOf(iface);
    const QAccessible::State state = iface->state();
    e.focusable = state.focusable;
    // The entries of a closed list are not invisible to Qt, but nobody meets them.
    e.showing = parentShowing && !state.invisible;
    for (const auto& [target, relation] : iface->relations(QAccessible::Label)) {
        if (target == nullptr) {
            continue;
        }
        e.labelledBy << target->text(QAccessible::Name);
        e.labelObjects << target->object();
    }
    const QString step =
        e.objectName.isEmpty() ? QStringLiteral("(%1)").arg(int(e.role), 0, 16) : e.objectName;
    e.path = parentPath.isEmpty() ? step : parentPath + QLatin1Char('/') + step;
    const QString path = e.path;
    const bool showing = e.showing;
    into << e;
    for (int i = 0; i < iface->childCount(); ++i) {
        Collect(iface->child(i), path, showing, into, depth + 1);
    }
}

}  // namespace

QObject* AccessibleElement::Label() const {
    for (QObject* o : labelObjects) {
        if (qobject_cast<QLabel*>(o) != nullptr) {
            return o;
        }
    }
    return nullptr;
}

QList<AccessibleElement> AccessibleTree(QWidget* window) {
    QList<AccessibleElement> all;
    Collect(QAccessible::queryAccessibleInterface(window), QString(), true, all, 0);
    return all;
}

QList<AccessibleElement> FocusableElements(QWidget* window) {
    QList<AccessibleElement> result;
    for (const AccessibleElement& e : AccessibleTree(window)) {
        if (e.focusable && e.showing) {
            result << e;
        }
    }
    return result;
}

const AccessibleElement* FindElement(const QList<AccessibleElement>& tree,
                                     const QString& objectName) {
    for (const AccessibleElement& e : tree) {
        if (e.objectName == objectName) {
            return &e;
        }
    }
    return nullptr;
}

QString Describe(const AccessibleElement& e) {
    QString line =
        QStringLiteral("%1: role 0x%2 name \"%3\"").arg(e.path).arg(int(e.role), 0, 16).arg(e.name);
    if (!e.description.isEmpty()) {
        line += QStringLiteral(" description \"%1\"").arg(e.description);
    }
    if (!e.labelledBy.isEmpty()) {
        line +=
            QStringLiteral(" labelled by \"%1\"").arg(e.labelledBy.join(QStringLiteral("\", \"")));
    }
    return line;
}

namespace {

// What a screen reader's arrival does to the platform: only then does Qt send events.
void SetAccessibilityActive(bool active) {
    if (QPlatformIntegration* platform = QGuiApplicationPrivate::platformIntegration()) {
        if (QPlatformAccessibility* accessibility = platform->accessibility()) {
            accessibility->setActive(active);
        }
    }
}

}  // namespace

AccessibilityEvents::AccessibilityEvents() {
    Q_ASSERT(catcher == nullptr);
    catcher = this;
    wasActive_ = QAccessible::isActive();
    previous_ = QAccessible::installUpdateHandler(&AccessibilityEvents::Handle);
    SetAccessibilityActive(true);
}

AccessibilityEvents::~AccessibilityEvents() {
    QAccessible::installUpdateHandler(previous_);
    SetAccessibilityActive(wasActive_);
    catcher = nullptr;
}

void AccessibilityEvents::Handle(QAccessibleEvent* event) {
    if (catcher == nullptr) {
        return;
    }
    Event e;
    e.type = event->type();
    e.object = event->object();
    if (e.object != nullptr) {
        e.objectName = e.object->objectName();
        if (const auto* widget = qobject_cast<const QWidget*>(e.object.data())) {
            e.windowName = widget->window()->objectName();
        }
    }
    if (QAccessibleInterface* iface = event->accessibleInterface()) {
        if (iface->isValid()) {
            e.role = iface->role();
            e.name = iface->text(QAccessible::Name);
        }
    }
    switch (event->type()) {
        case QAccessible::TextInserted:
            e.text = static_cast<QAccessibleTextInsertEvent*>(event)->textInserted();
            break;
        case QAccessible::TextUpdated:
            e.text = static_cast<QAccessibleTextUpdateEvent*>(event)->textInserted();
            break;
        case QAccessible::ValueChanged:
            e.text = static_cast<QAccessibleValueChangeEvent*>(event)->value().toString();
            break;
        default:
            break;
    }
    catcher->events_ << e;
}

QList<AccessibilityEvents::Event> AccessibilityEvents::Take() {
    QList<Event> taken;
    taken.swap(events_);
    return taken;
}

namespace {

bool IsAnnouncement(const AccessibilityEvents::Event& e) {
    return e.type == QAccessible::ObjectShow && e.role == QAccessible::Notification;
}

}  // namespace

bool AccessibilityEvents::WaitForAnnouncement(int timeoutMs, const QString& window) const {
    return WaitFor(
        [&window](const Event& e) {
            return IsAnnouncement(e) && (window.isEmpty() || e.windowName == window);
        },
        timeoutMs);
}

QStringList AccessibilityEvents::TakeAnnouncements(const QString& window) {
    QStringList texts;
    for (const Event& e : Take()) {
        if (IsAnnouncement(e) && (window.isEmpty() || e.windowName == window)) {
            texts << e.name;
        }
    }
    return texts;
}

bool AccessibilityEvents::WaitFor(const std::function<bool(const Event&)>& matches,
                                  int timeoutMs) const {
    return test::WaitFor([&] { return std::any_of(events_.cbegin(), events_.cend(), matches); },
                         timeoutMs);
}

}  // namespace rufblitz::test
