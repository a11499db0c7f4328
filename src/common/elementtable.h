// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>
#include <span>

#include "common/helpcontext.h"

class QWidget;

namespace rufblitz {

// A window's elements as a table, the way its design lists them: kind, element name, the
// element it sits in, its rectangle in twips and its text. The window builds them from the
// table in one go and then gives them what no table row can say.
enum class ElementKind {
    Frame,       // a 3-D frame with an optional caption
    Panel,       // a sunken 3-D panel; what sits in it lies over it
    Label,       // a caption; "&" marks its access key
    List,        // a drop-down list to pick from
    TextBox,     // a one-line text box; `maxLength` 0 for no limit
    Button,      // a command button
    StatusLine,  // a read-only line without a frame, grey as the window
};

struct Element {
    ElementKind kind;
    const char* name;    // the element name, the widget's objectName (UTF-8)
    const char* parent;  // the element it sits in; nullptr for the window's own area
    int left, top, width, height;
    const char* text = "";
    HelpContextId help = HelpNone;
    int maxLength = 0;
};

class ElementTable {
  public:
    // Builds every element of `table` in order (a parent before what it holds) in `area`.
    ElementTable(QWidget* area, std::span<const Element> table);

    QWidget* Find(const QString& name) const { return elements_.value(name); }
    template <typename Widget>
    Widget* Get(const char* name) const {
        return static_cast<Widget*>(Find(QString::fromUtf8(name)));
    }
    // Sets the tab order to `names`, first to last.
    void SetTabOrder(std::initializer_list<const char*> names) const;

  private:
    QHash<QString, QWidget*> elements_;
};

}  // namespace rufblitz
