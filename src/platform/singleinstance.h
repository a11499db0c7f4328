#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class QSocketNotifier;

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

    // For a start that must not give up while another copy runs: waits until no copy runs, then
    // claims as Claim does. Waiting starts are served in the order they came; the running copy
    // is not asked to the front. False when `timeoutMs` passed first.
    bool ClaimAfterWaiting(int timeoutMs);

    // rufblitz.instance in a directory of the user's own: $XDG_RUNTIME_DIR when it is theirs,
    // else runtime-<user name> in the temp directory, else rufblitz in the cache directory
    // ($XDG_CACHE_HOME or ~/.cache); the last two made 0700 when missing and used only when
    // they are real directories of the user's with mode 0700. Empty when none can be had.
    static QString SocketPath();

  signals:
    void ActivationRequested();

  private:
    struct Caller;

    // Whether a copy of ours listens at `path`; with `activate` it is asked to the front.
    bool AskRunningCopy(const QString& path, bool activate = true);
    // Becomes the running copy at `path` unless one answers there (asked to come to the front
    // when `activate`).
    bool TakeOver(const QString& path, bool activate);
    bool Listen(const QString& path);
    void OnConnection();
    void OnCallerData(Caller* caller);

    // A Unix socket of our own, so that the guard needs no network library.
    int listener_ = -1;
    QString listeningOn_;
    std::unique_ptr<QSocketNotifier> listenerNotifier_;
    std::vector<std::unique_ptr<Caller>> callers_;
};

}  // namespace rufblitz
