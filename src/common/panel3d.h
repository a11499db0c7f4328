// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>
#include <QPointer>

namespace rufblitz {

// A sunken 3-D panel, drawn around the input it holds. The input is laid over the panel as its
// sibling, not its child: a screen reader learns which label names an input only from a label
// beside it. The panel takes its input along when it is shown, hidden, enabled or disabled, as a
// parent would; to a screen reader the panel itself is decoration.
class Panel3D final : public QFrame {
    Q_OBJECT
  public:
    explicit Panel3D(QWidget* parent);
    ~Panel3D() override;

    // Lays `input` over the panel at `inside`, a rectangle in the panel's own coordinates.
    void Hold(QWidget* input, const QRect& inside);
    QWidget* Input() const { return input_; }

    void setVisible(bool visible) override;

  protected:
    void changeEvent(QEvent* event) override;

  private:
    QPointer<QWidget> input_;
};

}  // namespace rufblitz
