// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "common/helpengine.h"
#include "platform/helpfile.h"

class QWidget;

namespace rufblitz {

class HelpWindow;

// The help engine: a window of ours showing a topic, the contents or the search, of the topics
// of the help file (platform/helpfile.h).
class HelpViewer final : public QObject, public HelpEngine {
    Q_OBJECT
  public:
    explicit HelpViewer(QObject* parent = nullptr);
    ~HelpViewer() override;

    void SetHelpFile(const QString& path) override;
    void ShowTopic(int context, QWidget* owner) override;
    void ShowContents(QWidget* owner) override;
    void ShowSearch(QWidget* owner) override;
    void Quit() override;

    QString HelpFile() const { return path_; }
    // The open help window, or nullptr.
    QWidget* Window() const;

  private:
    bool Load(QWidget* owner);
    HelpWindow* EnsureWindow(QWidget* owner);

    QString path_;
    QDateTime loadedStamp_;
    QList<HelpTopic> topics_;
    QPointer<HelpWindow> window_;
};

}  // namespace rufblitz
