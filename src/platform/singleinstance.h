#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace rufblitz {

// One running copy per user. The first copy listens on a local socket that only its user can
// reach; a later copy finds it there and asks it to bring its main window to the front.
class SingleInstance : public QObject {
    Q_OBJECT
  public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first copy (it now listens); false when another copy runs,
    // which has then been asked to come to the front.
    bool Claim();

    // $XDG_RUNTIME_DIR/rufblitz.instance, or rufblitz-<uid>.instance in the temp directory.
    static QString SocketPath();

  signals:
    void ActivationRequested();

  private:
    bool AskRunningCopy();
    void OnConnection();

    QLocalServer* server_ = nullptr;
};

}  // namespace rufblitz
