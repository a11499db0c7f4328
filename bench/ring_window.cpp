// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick for the transmission window during a pause: a bare window that moves one ring
// every 200 ms and does nothing else.
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class RingWindow final : public QWidget {
  public:
    RingWindow() {
        setWindowTitle(QStringLiteral("Ring"));
        // About the transmission window's size.
        setFixedSize(212, 151);
        connect(&timer_, &QTimer::timeout, this, [this] {
            ring_ = (ring_ + 1) % RingCount;
            update();
        });
        timer_.start(200);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0xFF, 0x00, 0x00), 2));
        const double radius = 5.0 + 8.0 * ring_;
        p.drawEllipse(QPointF(width() / 2.0, height() / 2.0), radius, radius);
    }

  private:
    static constexpr int RingCount = 6;
    QTimer timer_;
    int ring_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    RingWindow window;
    window.show();
    return QApplication::exec();
}
