#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "platform/help.h"

class QWidget;

namespace rufblitz {

class HelpWindow;

// One topic of the help file.
struct HelpTopic {
    int Context = 0;
    QString Title;
    QStringList Keywords;
    QString Body;        // paragraphs separated by blank lines
    QList<int> SeeAlso;  // context numbers
};

// The help file RUFBLITZ.HLP is UTF-8 text of our own, one topic after the other:
//
//   ; a comment line
//   @topic 1000
//   @title Empfänger auswählen
//   @keywords Empfänger; Name; Liste
//   @see 1009 1013
//   The text. A blank line starts a new paragraph; a line starting with "- " is a list item.
//
// Topics are found by context number; the contents list them in file order.
QList<HelpTopic> ParseHelpFile(const QString& text);

// Topics whose title or keywords contain `key` (case-insensitive); all topics for "".
QList<HelpTopic> SearchHelp(const QList<HelpTopic>& topics, const QString& key);

// The help engine: a window of ours showing a topic, the contents or the search.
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
