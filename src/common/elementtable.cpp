// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/elementtable.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/elements.h"
#include "common/panel3d.h"
#include "common/twips.h"

namespace rufblitz {

namespace {

// Position and size are relative to `parent`. `text` has no effect for a panel or a list, and
// `maxLength` counts for a text box only.
QWidget* Make(const Element& e, QWidget* parent) {
    const QString name = QString::fromUtf8(e.name);
    const QString text = QString::fromUtf8(e.text);
    switch (e.kind) {
        case ElementKind::Frame: {
            QGroupBox* frame = MakeFrame3D(parent, name, text);
            PlaceTwips(frame, e.left, e.top, e.width, e.height);
            return frame;
        }
        case ElementKind::Panel:
            return AddPanel3D(parent, name, e.left, e.top, e.width, e.height);
        case ElementKind::Label:
            return AddLabel(parent, name, text, e.left, e.top, e.width, e.height);
        case ElementKind::List: {
            auto* list = new QComboBox(parent);
            list->setObjectName(name);
            list->setEditable(false);
            list->setInsertPolicy(QComboBox::NoInsert);
            PlaceTwips(list, e.left, e.top, e.width, e.height);
            return list;
        }
        case ElementKind::TextBox: {
            auto* box = new QLineEdit(text, parent);
            box->setObjectName(name);
            if (e.maxLength > 0) {
                box->setMaxLength(e.maxLength);
            }
            PlaceTwips(box, e.left, e.top, e.width, e.height);
            return box;
        }
        case ElementKind::Button:
            return AddButton(parent, name, text, e.left, e.top, e.width, e.height);
        case ElementKind::StatusLine: {
            QLineEdit* line = AddStatusLine(parent, name, e.left, e.top, e.width, e.height);
            line->setText(text);
            return line;
        }
    }
    // Reached only by a value that is no enumerator. A new kind needs its own case above, since
    // the constructor counts on getting a widget for each row.
    return nullptr;
}

}  // namespace

ElementTable::ElementTable(QWidget* area, std::span<const Element> table) {
    for (const Element& e : table) {
        QWidget* parent = e.parent == nullptr ? area : Find(QString::fromUtf8(e.parent));
        if (parent == nullptr) {
            parent = area;
        }
        // What the design puts into a panel lies over it, beside its label (panel3d.h).
        auto* panel = qobject_cast<Panel3D*>(parent);
        QWidget* widget = Make(e, panel != nullptr ? panel->parentWidget() : parent);
        if (panel != nullptr) {
            panel->Hold(widget, widget->geometry());
        }
        if (e.help != HelpNone) {
            SetHelpContext(widget, e.help);
        }
        elements_.insert(widget->objectName(), widget);
    }
}

void ElementTable::SetTabOrder(std::initializer_list<const char*> names) const {
    QList<QWidget*> order;
    for (const char* name : names) {
        // An unknown name gives null, which breaks the chain at that place.
        order << Find(QString::fromUtf8(name));
    }
    // The namespace is needed: the plain name would find this member function, which does not take
    // a QList.
    rufblitz::SetTabOrder(order);
}

}  // namespace rufblitz
