/*
 * Builds and dresses the program's windows: elements are created with an object name, placed by
 * measures in twips and given a help topic, while tool windows also get the common font, grey
 * palette and border. Behaviour that belongs to no widget class, such as dragging by a frame, the
 * border and the F1 key, sits in event filters owned by the object they watch. Tags and help
 * topics are kept as dynamic properties on the objects, where the F1 filter reads them back. The
 * message box, mouse pointer and text selection helpers stand by themselves.
 */
#include "common/windowhelpers.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <cstdio>

#include "common/console.h"
#include "common/mainwindowlink.h"
#include "common/programstate.h"

namespace rufblitz {

namespace {

// The two axes may differ, so the caller names the one it means. The fallback keeps the conversion
// usable before any screen is known.
double LogicalDpi(bool x) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return 96.0;
    }
    const double dpi = x ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY();
    return dpi > 0 ? dpi : 96.0;
}

// At 96 dpi the 60 twips by which a form row lowers its label become 4 pixels; 7 twips round to 0
// and 8 to 1.
int ToPixels(int twips, bool x) {
    return int(std::lround(twips * LogicalDpi(x) / 1440.0));
}

// Moves a window by one of its frames. The window manager does it when it can (as a title-bar
// drag); without one (a bare X server) we follow the mouse ourselves.
class WindowDragFilter final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* frame = qobject_cast<QWidget*>(watched);
        if (frame == nullptr) {
            return false;
        }
        QWidget* window = frame->window();
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* me = static_cast<QMouseEvent*>(event);
                // When the window manager takes over the move, dragging_ stays false, so later
                // mouse events pass through and the two ways never move the window together.
                if (QWindow* handle = window->windowHandle();
                    handle != nullptr && handle->startSystemMove()) {
                    return true;
                }
                dragging_ = true;
                // The distance from the window's corner to the pointer, kept for the whole drag.
                // Pressed at (130, 90) on a window at (100, 80) it is (30, 10); with the pointer
                // at (150, 95) the window goes to (120, 85). It is taken from the frame's corner
                // because move() places the frame.
                grab_ = me->globalPosition().toPoint() - window->frameGeometry().topLeft();
                return true;
            }
            case QEvent::MouseMove:
                if (dragging_) {
                    window->move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() -
                                 grab_);
                    return true;
                }
                break;
            case QEvent::MouseButtonRelease:
                if (dragging_) {
                    dragging_ = false;
                    return true;
                }
                break;
            default:
                break;
        }
        return false;
    }

  private:
    bool dragging_ = false;
    QPoint grab_;
};

// The single border of a window without title bar, drawn over the background and under the
// children; and on the first showing, labels that the font in use makes wider than their design
// size get the room they need, so no caption is cut.
class ToolWindowFilter final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Paint) {
            // The painter ends with this block, before the window's own paint handler runs; two
            // painters may not be active on one widget.
            QPainter p(window);
            p.setPen(QColor(0x40, 0x40, 0x40));
            // A one pixel pen draws the right and bottom lines just outside the given size, so a
            // window 200 wide needs a rectangle 199 wide to show them.
            p.drawRect(window->rect().adjusted(0, 0, -1, -1));
        } else if (event->type() == QEvent::Show && !fitted_) {
            // Set before the loop so that hiding and showing the window again does not fit the
            // labels anew.
            fitted_ = true;
            for (QLabel* label : window->findChildren<QLabel*>()) {
                // Wrapped labels and pictures keep their size. The others grow to the right only,
                // as the left edge and the height stay.
                if (!label->wordWrap() && label->pixmap().isNull() &&
                    label->sizeHint().width() > label->width()) {
                    label->resize(label->sizeHint().width(), label->height());
                }
            }
        }
        return false;
    }

  private:
    bool fitted_ = false;
};

// Sits on the application object and so sees key presses before the widgets do. F1 is swallowed
// only when a topic was found; otherwise it goes on to its receiver. The help engine and main
// window are read from the state at each press, so they may be set after installation.
class HelpKeyFilter final : public QObject {
  public:
    HelpKeyFilter(ProgramState& state, QObject* parent) : QObject(parent), state_(state) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress ||
            static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1 || state_.help == nullptr) {
            return false;
        }
        int context = 0;
        // For a key sent to a menu the highlighted item is asked first, then the action that
        // stands for the menu itself.
        if (auto* menu = qobject_cast<QMenu*>(watched)) {
            if (QAction* action = menu->activeAction()) {
                context = HelpContext(action);
            }
            if (context == 0) {
                context = HelpContext(menu->menuAction());
            }
        } else {
            // Climbs from the focused widget until a topic turns up. The parent of a dialog is its
            // owner window, so an element without a topic can end up with that window's topic.
            for (QObject* o = QApplication::focusWidget(); o != nullptr && context == 0;
                 o = o->parent()) {
                context = HelpContext(o);
            }
        }
        if (context == 0) {
            return false;
        }
        QWidget* owner = state_.Main != nullptr ? state_.Main->Window() : nullptr;
        state_.help->ShowTopic(context, owner);
        return true;
    }

  private:
    ProgramState& state_;
};

}  // namespace

int TwipsToPixelsX(int twips) {
    return ToPixels(twips, true);
}
int TwipsToPixelsY(int twips) {
    return ToPixels(twips, false);
}

// Each value is rounded by itself, so edges may differ by a pixel from a converted sum: at 96 dpi
// left 8 and width 8 end at pixel 2, though 16 twips are 1.
void PlaceTwips(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(TwipsToPixelsX(left), TwipsToPixelsY(top), TwipsToPixelsX(width),
                        TwipsToPixelsY(height));
}

// Sets the minimum and maximum size alike, so the user cannot resize the window.
void ResizeTwips(QWidget* widget, int width, int height) {
    widget->setFixedSize(TwipsToPixelsX(width), TwipsToPixelsY(height));
}

void CentreWindow(QWidget* window) {
    const QScreen* screen =
        window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    // The whole screen counts, including space taken by desktop panels. A window larger than the
    // screen gets a negative offset: 700 on 640 starts at -30, cut equally on both sides.
    const QRect area = screen->geometry();
    window->move(area.left() + (area.width() - window->width()) / 2,
                 area.top() + (area.height() - window->height()) / 2);
}

void ShowHourglass() {
    // Changing the top entry instead of adding one keeps repeated calls from piling up cursors.
    if (QApplication::overrideCursor() != nullptr) {
        QApplication::changeOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
}

void ShowNormalPointer() {
    // Qt shows the widgets' own cursors again only when the stack is empty, so entries set
    // elsewhere are removed too.
    while (QApplication::overrideCursor() != nullptr) {
        QApplication::restoreOverrideCursor();
    }
}

QFont ProgramFont() {
    QFont font = QApplication::font();
    // Families are tried in this order. The last one is read before the list is set, so it is
    // still the application's own font.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                      QStringLiteral("Helvetica"), QStringLiteral("Nimbus Sans"),
                      QStringLiteral("DejaVu Sans Condensed"), font.family()});
    // At 96 dpi this is 11 pixels, since 8.25 * 96 / 72 = 11.
    font.setPointSizeF(8.25);
    return font;
}

// Call it once for each window and before showing it: changing the window flags hides a visible
// window, and each call adds another border filter. Children inherit the font unless they set
// their own.
void MakeToolWindow(QWidget* window) {
    window->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    window->setFont(ProgramFont());
    window->installEventFilter(new ToolWindowFilter(window));
    ApplyGrey(window);
}

void ApplyGrey(QWidget* widget) {
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    p.setColor(QPalette::Button, QColor(0xC0, 0xC0, 0xC0));
    widget->setPalette(p);
    // A child widget does not paint its palette's background by itself; without this the grey
    // would not show there.
    widget->setAutoFillBackground(true);
}

// Labels draw with WindowText and text fields with Text, so both are set for the call to suit
// either kind.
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

// The line of one pixel also narrows contentsRect() by one pixel on each side, which
// PlaceInFormRow relies on to keep the border visible.
QFrame* MakePanel3D(QWidget* parent, const QString& objectName) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(objectName);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(1);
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
                       int top, int width, int height, int helpContext) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(objectName);
    PlaceTwips(button, left, top, width, height);
    // Topic 0 leaves the property unset, so F1 on the button looks to its parents.
    if (helpContext != 0) {
        SetHelpContext(button, helpContext);
    }
    return button;
}

QFrame* AddPanel3D(QWidget* parent, const QString& objectName, int left, int top, int width,
                   int height) {
    QFrame* panel = MakePanel3D(parent, objectName);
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
    // Base is the background of a text field; the same grey as in ApplyGrey lets the line merge
    // with its window.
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
                    int helpContext) {
    // From "txtNachricht" this gives "Nachricht", and so "lblNachricht" and "pnlNachricht" for the
    // label and panel; the prefix must be three characters long.
    const QString stem = objectName.mid(3);  // without the kind prefix
    QLabel* label = AddLabel(parent, QStringLiteral("lbl") + stem, caption, layout.LabelLeft,
                             top + 60, layout.LabelWidth, layout.LabelHeight);
    QFrame* panel = AddPanel3D(parent, QStringLiteral("pnl") + stem, layout.PanelLeft, top,
                               panelWidth, layout.PanelHeight);
    // Changing the parent hides an element already on show, which then needs show() again.
    element->setParent(panel);
    element->setObjectName(objectName);
    // The panel has its final size by now. The element does not follow if the panel is resized
    // later.
    element->setGeometry(panel->contentsRect());
    // With a buddy, the letter after "&" in the caption moves the focus to the element.
    label->setBuddy(element);
    SetHelpContext(element, helpContext);
}

void EnableWindowDrag(QWidget* frame) {
    frame->installEventFilter(new WindowDragFilter(frame));
}

void SetTag(QObject* element, const QString& tag) {
    element->setProperty("tag", tag);
}
QString Tag(const QObject* element) {
    return element->property("tag").toString();
}

void SetHelpContext(QObject* element, int context) {
    element->setProperty("helpContext", context);
}
// An object that was never given a topic has no such property and yields 0, the value callers take
// as none.
int HelpContext(const QObject* element) {
    return element->property("helpContext").toInt();
}

void ShowHelpTopic(ProgramState& state, QWidget* owner, int context) {
    if (state.help == nullptr) {
        return;
    }
    // The main window comes before the given owner, so help opened from a dialog is tied to the
    // main window while there is one.
    state.help->ShowTopic(context, state.Main != nullptr ? state.Main->Window() : owner);
}

// Does nothing before the application object exists. The filter keeps a reference to the state,
// which must therefore outlive the application object, and each further call would install a
// second filter.
void InstallHelpKey(ProgramState& state) {
    if (qApp != nullptr) {
        qApp->installEventFilter(new HelpKeyFilter(state, qApp));
    }
}

void SelectAllText() {
    // Deferred: a mouse click that gave the focus would otherwise place the cursor afterwards.
    QPointer<QLineEdit> edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (edit == nullptr) {
        return;
    }
    edit->selectAll();
    QTimer::singleShot(0, edit, [edit] {
        // By now the field may have been deleted or the user may have moved on; the selection is
        // repeated only if it still has the focus.
        if (edit != nullptr && edit->hasFocus()) {
            edit->selectAll();
        }
    });
}

QMessageBox::StandardButton ShowMessage(ProgramState& state, QWidget* parent, const QString& text,
                                        MsgIcon icon, MsgButtons buttons) {
    if (state.Headless) {
        TellOnConsole(text);
        return buttons == MsgButtons::YesNo ? QMessageBox::Yes : QMessageBox::Ok;
    }
    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("Rufblitz"));
    box.setText(text);
    switch (icon) {
        case MsgIcon::Stop:
            box.setIcon(QMessageBox::Critical);
            break;
        case MsgIcon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case MsgIcon::None:
            box.setIcon(QMessageBox::NoIcon);
            break;
    }
    if (buttons == MsgButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    // Runs its own event loop until the box closes, so timers and other events are still handled
    // while the caller waits. Escape answers No to a question.
    return QMessageBox::StandardButton(box.exec());
}

}  // namespace rufblitz
