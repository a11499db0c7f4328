// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessible>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QObject;
class QWidget;

namespace rufblitz::test {

// One element of a window's accessibility tree: what Qt hands the AT-SPI bus for it, read
// through QAccessible::queryAccessibleInterface as the bridge reads it.
struct AccessibleElement {
    QObject* object = nullptr;  // the widget (or menu action); null for a part without one
    QString objectName;         // the element name, "" for a part without one
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString description;
    QString value;  // what a text field holds, a combo box shows
    bool focusable = false;
    bool showing = false;          // not invisible
    QStringList labelledBy;        // the names of its labels (Label relations), in order
    QList<QObject*> labelObjects;  // the labels themselves
    QString path;                  // element names from the window down, for messages

    // The label among `labelObjects` that is a QLabel, or null (a group box also labels the
    // elements in it).
    QObject* Label() const;
};

// Every element of `window`'s accessibility tree, parents before children.
QList<AccessibleElement> AccessibleTree(QWidget* window);
// Those a user reaches with the keyboard: focusable and showing.
QList<AccessibleElement> FocusableElements(QWidget* window);
// The element of `tree` named `objectName`, or null.
const AccessibleElement* FindElement(const QList<AccessibleElement>& tree,
                                     const QString& objectName);
// One line about `element` for a failure message or a reading.
QString Describe(const AccessibleElement& element);

// Catches the accessibility events the program sends, from construction on, with Qt's
// accessibility switched on as a screen reader switches it on; restores both on destruction.
// Each event is read as it is sent: the object may be gone when a test looks at it.
class AccessibilityEvents {
  public:
    struct Event {
        QAccessible::Event type = QAccessible::InvalidEvent;
        QPointer<QObject> object;
        QString objectName;
        QString windowName;  // the objectName of the object's window, for a widget
        QAccessible::Role role = QAccessible::NoRole;
        QString name;  // the object's accessible name when the event was sent
        QString text;  // inserted text of a text event, the new value of a value event
    };

    AccessibilityEvents();
    ~AccessibilityEvents();
    AccessibilityEvents(const AccessibilityEvents&) = delete;
    AccessibilityEvents& operator=(const AccessibilityEvents&) = delete;

    QList<Event> Events() const { return events_; }
    // The events so far, forgetting them.
    QList<Event> Take();
    // What the notifications that showed since the last take said, as a screen reader speaks
    // it, those of the window named `window` only when one is named; forgets every event so far.
    QStringList TakeAnnouncements(const QString& window = QString());
    // Waits (processing events) until an event caught since the last Take matches.
    bool WaitFor(const std::function<bool(const Event&)>& matches, int timeoutMs = 5000) const;
    // Waits until a notification has shown since the last Take (in the window named `window`
    // when one is named).
    bool WaitForAnnouncement(int timeoutMs = 5000, const QString& window = QString()) const;

  private:
    static void Handle(QAccessibleEvent* event);

    QList<Event> events_;
    QAccessible::UpdateHandler previous_ = nullptr;
    bool wasActive_ = false;
};

}  // namespace rufblitz::test
