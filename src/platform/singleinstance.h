// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;

namespace rufblitz {

class HandOverRequest;

// One running copy per user. The first copy listens on a local socket that only its user can
// reach; a later copy finds it there and asks it to bring its main window to the front. A copy
// that takes work from later starts (the gateway takes their pages) says so when one asks, and
// answers it on the same connection (HandOverLink, HandOverRequest).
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

    // From now on later starts may hand their work over: `handler` gets each request, and the
    // request is deleted when it has been answered or its start has gone.
    void AcceptHandOvers(std::function<void(HandOverRequest*)> handler);

  signals:
    void ActivationRequested();

  private:
    struct Caller;

    // Whether a copy of ours listens at `path`; with `activate` it is asked to the front.
    static bool AskRunningCopy(const QString& path, bool activate = true);
    // Becomes the running copy at `path` unless one answers there (asked to come to the front
    // when `activate`).
    bool TakeOver(const QString& path, bool activate);
    bool Listen(const QString& path);
    void OnConnection();
    void OnCallerData(Caller* caller);
    void RemoveCaller(Caller* caller);

    // A Unix socket of our own, so that the guard needs no network library.
    int listener_ = -1;
    QString listeningOn_;
    std::unique_ptr<QSocketNotifier> listenerNotifier_;
    std::vector<std::unique_ptr<Caller>> callers_;
    std::function<void(HandOverRequest*)> handOver_;
};

// What a later start handed over, as the running copy sees it: the request's bytes, and the
// connection to answer on, line by line.
class HandOverRequest : public QObject {
    Q_OBJECT
  public:
    HandOverRequest(int fd, QByteArray request, QObject* parent = nullptr);
    ~HandOverRequest() override;

    const QByteArray& Request() const { return request_; }
    // One line of the answer (without its line end; it must hold none).
    void Send(const QByteArray& line);
    // The answer is complete: what is left goes out, then the connection is closed and this
    // object deleted.
    void Close();

  signals:
    // The start has gone before the answer was complete; this object is deleted later.
    void Gone();

  private:
    void Flush();
    void OnReadable();
    void Finish();

    int fd_;
    QByteArray request_;
    QByteArray unsent_;
    bool closing_ = false;
    std::unique_ptr<QSocketNotifier> readable_;
    std::unique_ptr<QSocketNotifier> writable_;
};

// A later start's side: the connection to a running copy that takes hand-overs.
class HandOverLink {
  public:
    // Asks the running copy whether it takes hand-overs; nothing when no copy of ours runs or
    // the one that runs does not (a copy with windows is not asked to the front by this).
    static std::unique_ptr<HandOverLink> Open();
    ~HandOverLink();
    HandOverLink(const HandOverLink&) = delete;
    HandOverLink& operator=(const HandOverLink&) = delete;

    bool Send(const QByteArray& request);
    // The next line of the answer, however long the running copy takes; nothing once it has
    // closed the connection.
    std::optional<QByteArray> NextLine();

    static constexpr qsizetype MaxRequestBytes = qsizetype{1024} * 1024;

  private:
    explicit HandOverLink(int fd) : fd_(fd) {}
    int fd_;
    QByteArray received_;
};

}  // namespace rufblitz
