// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/frminfo.h"

#include <QFont>
#include <QFontMetricsF>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <functional>

#include "common/elements.h"
#include "common/messagebox.h"
#include "common/programstate.h"
#include "common/screenreader.h"
#include "common/twips.h"
#include "common/windowdrag.h"

namespace rufblitz {

namespace {

const QColor DarkBlue(0x00, 0x00, 0x80);

// A picture of its own: pressing on it does not move the window, only the background does.
class Picture : public QWidget {
  public:
    // Qt hands a mouse event that a child ignores on to its parent; this attribute ends that for
    // moves and releases too, which the press handler below does not cover.
    explicit Picture(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_NoMousePropagation); }

  protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
};

// A pager seen from the front: belt clip, radio waves, a display with a number, two keys.
class PagerLogo final : public Picture {
  public:
    using Picture::Picture;

  protected:
    // Shapes are fractions of the widget's size and go from back to front: the body is painted
    // after the clip and covers its lower part.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double w = width();
        const double h = height();

        // Radio waves above the right shoulder.
        p.setPen(QPen(DarkBlue, std::max(1.5, w / 40), Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        const QPointF source(w * 0.78, h * 0.26);
        for (int i = 1; i <= 3; ++i) {
            const double r = w * 0.07 * i;
            // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock,
            // so each wave runs from 20 to 90 degrees. The widest has a radius of 0.21 w and still
            // ends inside the right edge.
            p.drawArc(QRectF(source.x() - r, source.y() - r, 2 * r, 2 * r), 20 * 16, 70 * 16);
        }

        // Clip and body.
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(0x50, 0x50, 0x50));
        p.drawRoundedRect(QRectF(w * 0.22, h * 0.20, w * 0.18, h * 0.12), 2, 2);
        const QRectF body(w * 0.08, h * 0.28, w * 0.78, h * 0.64);
        QLinearGradient shade(body.topLeft(), body.bottomRight());
        shade.setColorAt(0, QColor(0x60, 0x60, 0x68));
        shade.setColorAt(1, QColor(0x18, 0x18, 0x20));
        p.setBrush(shade);
        p.drawRoundedRect(body, w * 0.08, h * 0.08);

        // Display with a number on it.
        const QRectF display(body.left() + body.width() * 0.1, body.top() + body.height() * 0.14,
                             body.width() * 0.8, body.height() * 0.38);
        p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1));
        p.setBrush(QColor(0xA8, 0xC8, 0x8C));
        p.drawRect(display);
        QFont digits(QStringLiteral("Monospace"));
        digits.setStyleHint(QFont::TypeWriter);
        digits.setBold(true);
        // The lower bound keeps the size positive, as setPixelSize requires. In a widget 80 pixels
        // high the display is about 19.5 high, which gives digits of 12 pixels.
        digits.setPixelSize(std::max(6, int(display.height() * 0.62)));
        p.setFont(digits);
        p.setPen(QColor(0x20, 0x30, 0x20));
        p.drawText(display, Qt::AlignCenter, QStringLiteral("0815"));

        // Two keys.
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(0xC0, 0xC0, 0xC0));
        const double keyTop = body.top() + body.height() * 0.66;
        const double keyW = body.width() * 0.26;
        const double keyH = body.height() * 0.17;
        p.drawRoundedRect(QRectF(body.left() + body.width() * 0.16, keyTop, keyW, keyH), 2, 2);
        p.setBrush(QColor(0xD0, 0x30, 0x30));
        // Mirrors the left key: both sit 16 percent of the body's width in from their edge.
        p.drawRoundedRect(QRectF(body.right() - body.width() * 0.16 - keyW, keyTop, keyW, keyH), 2,
                          2);
    }
};

// The product name in large slanted letters with a lightning bolt after it.
class NameLogo final : public Picture {
  public:
    using Picture::Picture;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double w = width();
        const double h = height();
        const QString name = QStringLiteral("Rufblitz");

        // Lightning bolt on the right.
        const double bx = w * 0.80;
        const double bw = w * 0.18;
        // Corners in drawing order, x as a share of the bolt's width; drawPolygon joins the last
        // to the first.
        const QPolygonF bolt({{bx + bw * 0.55, h * 0.06},
                              {bx + bw * 0.05, h * 0.56},
                              {bx + bw * 0.45, h * 0.56},
                              {bx + bw * 0.20, h * 0.96},
                              {bx + bw * 0.95, h * 0.40},
                              {bx + bw * 0.55, h * 0.40},
                              {bx + bw * 0.85, h * 0.06}});
        p.setPen(QPen(Qt::black, 1.2));
        p.setBrush(QColor(0xFF, 0xD8, 0x00));
        p.drawPolygon(bolt);

        // The name, as large as fits left of the bolt.
        QFont font(QStringLiteral("Serif"));
        font.setStyleHint(QFont::Serif);
        font.setBold(true);
        font.setItalic(true);
        font.setPixelSize(std::max(8, int(h * 0.62)));
        const double room = w * 0.78;
        const double advance = QFontMetricsF(font).horizontalAdvance(name);
        if (advance > room) {
            // Text width grows roughly in step with font size, so one correction is enough. With
            // size 49, an advance of 240 and room for 200, the new size is int(40.8) = 40.
            font.setPixelSize(std::max(8, int(font.pixelSize() * room / advance)));
        }
        // Measured after the size is final, since the baseline, the gradient and the underline all
        // depend on it.
        const QFontMetricsF metrics(font);
        // addText wants the baseline, not the top. With h 80, ascent 40 and descent 10 the
        // baseline is 55, so the text spans 15 to 65 and is centred.
        const QPointF base(w * 0.02, (h + metrics.ascent() - metrics.descent()) / 2);
        QPainterPath text;
        text.addText(base, font, name);

        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x60, 0x60, 0x60));
        // The grey copy, shifted by two pixels, must come before the name, which then leaves just
        // its edge visible as a shadow.
        p.drawPath(text.translated(2, 2));
        QLinearGradient fill(0, base.y() - metrics.ascent(), 0, base.y());
        fill.setColorAt(0, QColor(0x30, 0x30, 0xC0));
        fill.setColorAt(1, DarkBlue);
        p.setBrush(fill);
        p.setPen(QPen(QColor(0x00, 0x00, 0x40), 1));
        p.drawPath(text);

        // A red underline that runs into the bolt.
        p.setPen(
            QPen(QColor(0xC0, 0x00, 0x00), std::max(1.5, h / 30), Qt::SolidLine, Qt::RoundCap));
        // Capped three pixels above the bottom so that a large descent cannot push the line out of
        // the widget.
        const double lineY = std::min(h - 3, base.y() + metrics.descent() * 0.8);
        p.drawLine(QPointF(w * 0.04, lineY), QPointF(bx + bw * 0.1, lineY));
    }
};

// The hidden spot in the corner: nothing to see, a double-click names the release date.
class HiddenSpot final : public Picture {
  public:
    HiddenSpot(QWidget* parent, std::function<void()> onDoubleClick)
        : Picture(parent), onDoubleClick_(std::move(onDoubleClick)) {}

  protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        event->accept();
        // Called without a check, so the constructor must be given a callable; an empty
        // std::function would throw here.
        onDoubleClick_();
    }

  private:
    std::function<void()> onDoubleClick_;
};

}  // namespace

FrmInfo::FrmInfo(ProgramState& state, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmInfo"));
    // Named as the menu names it: no title bar shows it, but a screen reader says it.
    setWindowTitle(QStringLiteral("Über Rufblitz"));
    MakeToolWindow(this);
    ResizeTwips(this, 5400, 2700);

    auto* pager = new PagerLogo(this);
    pager->setObjectName(QStringLiteral("Bild1"));
    PlaceTwips(pager, 120, 120, 1200, 1200);
    ShowAsGraphic(pager, QStringLiteral("Funkrufempfänger"));
    auto* name = new NameLogo(this);
    name->setObjectName(QStringLiteral("Bild2"));
    PlaceTwips(name, 1440, 120, 3840, 1200);
    ShowAsGraphic(name, QStringLiteral("Rufblitz"));

    QLabel* version =
        AddLabel(this, QStringLiteral("txtVersion"), ProductAndVersion(), 120, 1440, 3000, 285);
    version->setAttribute(Qt::WA_NoMousePropagation);
    QFont bold = version->font();
    bold.setBold(true);
    version->setFont(bold);

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("Linie1"));
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    PlaceTwips(line, 0, 1830, 5400, 60);
    HideFromScreenReader(line);

    QPushButton* ok = AddButton(this, QStringLiteral("Befehl1"), QStringLiteral("&Ach so..."), 3960,
                                2040, 1320, 420);
    ok->setDefault(true);
    ok->setAccessibleDescription(QStringLiteral("Schließt die Information über Rufblitz"));
    // Esc rejects, Enter and the button accept: both simply close the box.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* spot = new HiddenSpot(this, [this, &state] {
        const qsizetype cut = VersionString.indexOf(QLatin1Char('_'));
        const QString date = cut < 0 ? QString() : VersionString.mid(cut + 1, 10);
        ShowMessage(state, this, ProductAndVersion() + QStringLiteral(" vom ") + date,
                    MsgIcon::None);
    });
    spot->setObjectName(QStringLiteral("Bild3"));
    PlaceTwips(spot, 60, 2535, 90, 90);
    HideFromScreenReader(spot);

    EnableWindowDrag(this);
    CentreWindow(this);
    ok->setFocus();
}

FrmInfo::~FrmInfo() = default;

}  // namespace rufblitz

// In this object rather than in one with every class's: what links a part gets only that part.
#include "moc_frminfo.cpp"
