// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/elements.h"

#include <qdrawutil.h>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOption>
#include <QTimer>
#include <algorithm>

#include "common/screenreader.h"
#include "common/twips.h"

namespace rufblitz {

namespace {

// The single border of a window without title bar, drawn over the background and under the
// children; and on the first showing, labels that the font in use makes wider or taller than
// their design size get the room they need, so no caption is cut. A taller label grows evenly up
// and down, so that its line stays where the design put it; cut at the foot, it would lose the
// underline of its access key.
class ToolWindowFilter final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Paint) {
            QPainter p(window);
            p.setPen(QColor(0x40, 0x40, 0x40));
            p.drawRect(window->rect().adjusted(0, 0, -1, -1));
        } else if (event->type() == QEvent::Show && !fitted_) {
            fitted_ = true;
            for (QLabel* label : window->findChildren<QLabel*>()) {
                if (label->wordWrap() || !label->pixmap().isNull()) {
                    continue;
                }
                const QSize needed = label->sizeHint();
                const int grow = std::max(0, needed.height() - label->height());
                label->setGeometry(label->x(), label->y() - grow / 2,
                                   std::max(label->width(), needed.width()),
                                   label->height() + grow);
            }
        }
        return false;
    }

  private:
    bool fitted_ = false;
};

}  // namespace

namespace {

// What the program draws itself rather than the platform's style.
class ProgramStyle final : public QProxyStyle {
  public:
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (icon == SP_ToolBarHorizontalExtensionButton) {
            return Chevron();
        }
        return QProxyStyle::standardIcon(icon, option, widget);
    }

    // An etched frame as the 3-D frames of the Windows program had, drawn; Fusion would draw a
    // picture it first loads from a file.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_FrameGroupBox) {
            // Sunken, line width 1, no middle line: a dark and a light line side by side, which
            // look engraved.
            qDrawShadeRect(painter, option->rect, option->palette, true, 1, 0);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    // A menu bar puts what follows a separator at its right end: "?" stands there, as on Windows.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_DrawMenuBarSeparator) {
            return 1;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

  private:
    static QIcon Chevron() {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setPen(QPen(Qt::black, 1.5));
        // Two arrowheads pointing right: the first runs (4,4), (8,8), (4,12), the second the same
        // 4 pixels further right.
        for (int x : {4, 8}) {
            painter.drawPolyline(QPolygon({QPoint(x, 4), QPoint(x + 4, 8), QPoint(x, 12)}));
        }
        return QIcon(pixmap);
    }
};

}  // namespace

// The style has no parent, so the caller owns it until it hands it on; QApplication::setStyle
// takes ownership.
QStyle* NewProgramStyle() {
    return new ProgramStyle;
}

// Families are tried in the order listed. The application's own family is read before the list
// replaces it and stands last, as the fallback when none of the others is installed.
QFont ProgramFont() {
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                      QStringLiteral("Helvetica"), QStringLiteral("Nimbus Sans"),
                      QStringLiteral("DejaVu Sans Condensed"), font.family()});
    font.setPointSizeF(8.25);
    return font;
}

// Links neighbours in pairs, so a null element drops both pairs it belongs to: for A, null, B no
// link between A and B is made here. A list with fewer than two elements changes nothing.
void SetTabOrder(const QList<QWidget*>& order) {
    for (qsizetype i = 1; i < order.size(); ++i) {
        if (order[i - 1] != nullptr && order[i] != nullptr) {
            QWidget::setTabOrder(order[i - 1], order[i]);
        }
    }
}

// Call this before the window is shown, since changing the window flags hides a visible one. The
// font set here passes on to children that have none of their own.
void MakeToolWindow(QWidget* window) {
    window->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    window->setFont(ProgramFont());
    window->installEventFilter(new ToolWindowFilter(window));
    ApplyGrey(window);
}

void ShowModalDialog(QDialog* dialog) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
}

void ApplyGrey(QWidget* widget) {
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    p.setColor(QPalette::Button, QColor(0xC0, 0xC0, 0xC0));
    widget->setPalette(p);
    // A child widget otherwise lets its parent's background show through, and the Window colour
    // set above would not be seen.
    widget->setAutoFillBackground(true);
}

// Labels draw with WindowText and text boxes with Text, so both are set to suit either kind of
// widget.
void ApplyDarkBlueText(QWidget* widget) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));
    p.setColor(QPalette::Text, QColor(0x00, 0x00, 0x80));
    widget->setPalette(p);
}

QGroupBox* MakeFrame3D(QWidget* parent, const QString& objectName, const QString& caption) {
    auto* frame = new QGroupBox(caption, parent);
    frame->setObjectName(objectName);
    return frame;
}

Panel3D* MakePanel3D(QWidget* parent, const QString& objectName) {
    auto* panel = new Panel3D(parent);
    panel->setObjectName(objectName);
    return panel;
}

QLabel* AddLabel(QWidget* parent, const QString& objectName, const QString& caption, int left,
                 int top, int width, int height) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(objectName);
    PlaceTwips(label, left, top, width, height);
    return label;
}

QPushButton* AddButton(QWidget* parent, const QString& objectName, const QString& caption, int left,
                       int top, int width, int height, HelpContextId help) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(objectName);
    PlaceTwips(button, left, top, width, height);
    if (help != HelpNone) {
        SetHelpContext(button, help);
    }
    return button;
}

Panel3D* AddPanel3D(QWidget* parent, const QString& objectName, int left, int top, int width,
                    int height) {
    Panel3D* panel = MakePanel3D(parent, objectName);
    PlaceTwips(panel, left, top, width, height);
    return panel;
}

QLineEdit* AddStatusLine(QWidget* parent, const QString& objectName, int left, int top, int width,
                         int height) {
    auto* line = new QLineEdit(parent);
    line->setObjectName(objectName);
    line->setFrame(false);
    line->setReadOnly(true);
    QPalette p = line->palette();
    // A line edit fills itself with Base, not with Window, so ApplyGrey alone would not colour it.
    p.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
    line->setPalette(p);
    PlaceTwips(line, left, top, width, height);
    return line;
}

void ShowStatusText(QLineEdit* line, const QString& text) {
    line->setText(text);
    // setText leaves the cursor at the end, which would scroll a long text to its end.
    line->setCursorPosition(0);
}

void PlaceInFormRow(QWidget* parent, QWidget* element, const QString& objectName,
                    const QString& caption, const FormRowLayout& layout, int top, int panelWidth,
                    HelpContextId help) {
    const QString stem = objectName.mid(3);  // without the kind prefix
    QLabel* label = AddLabel(parent, QStringLiteral("lbl") + stem, caption, layout.LabelLeft,
                             top + 60, layout.LabelWidth, layout.LabelHeight);
    Panel3D* panel = AddPanel3D(parent, QStringLiteral("pnl") + stem, layout.PanelLeft, top,
                                panelWidth, layout.PanelHeight);
    element->setObjectName(objectName);
    panel->Hold(element, panel->contentsRect());
    TieLabel(label, element);
    SetHelpContext(element, help);
}

void SetTag(QObject* element, const QString& tag) {
    element->setProperty("tag", tag);
    // A drop-down list says its chosen entry instead while it has one (SpeakChosenEntry).
    auto* list = qobject_cast<QComboBox*>(element);
    if (list != nullptr && list->currentIndex() >= 0) {
        return;
    }
    if (auto* widget = qobject_cast<QWidget*>(element)) {
        widget->setAccessibleDescription(tag);
    }
}
QString Tag(const QObject* element) {
    return element->property("tag").toString();
}

// Does nothing when the focus is not on a line edit. Otherwise it selects at once and a second
// time from the event loop, after a click has been handled.
void SelectAllText() {
    // Deferred: a mouse click that gave the focus would otherwise place the cursor afterwards.
    QPointer<QLineEdit> edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (edit == nullptr) {
        return;
    }
    edit->selectAll();
    QTimer::singleShot(0, edit, [edit] {
        // By now the box may be deleted, which makes the QPointer null, or the focus may have
        // moved on; a box the user has left is not selected again.
        if (edit != nullptr && edit->hasFocus()) {
            edit->selectAll();
        }
    });
}

}  // namespace rufblitz
