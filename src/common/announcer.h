// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

namespace rufblitz {

// Tells a screen reader what a window's status now says, without the focus moving there. A
// screen reader speaks a notification when it shows, but not a new text in a line: so the
// announcer is a notification of no size in the window's status bar that shows itself anew for
// each announcement. A window that is not active announces once it is active again: what a
// screen reader says for the window coming forward would cut the announcement short.
class Announcer final : public QLabel {
    Q_OBJECT
  public:
    // Where it sits: in the frame around the window's status line, which it then makes the
    // window's status bar for a screen reader (screenreader.h), or anywhere in a window that has
    // no status bar (a screen reader then calls it a notification as it speaks it).
    enum Place { InStatusBar, InWindow };

    // Made before `parent` first shows.
    explicit Announcer(QWidget* parent, Place place = InStatusBar);
    ~Announcer() override;

    // Spoken once, now or when the window is next active (the last text only); an empty text
    // says nothing.
    void Announce(const QString& text);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void Show(const QString& text);

    QString pending_;
    quint64 announcements_ = 0;
};

}  // namespace rufblitz
