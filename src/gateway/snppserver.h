// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "gateway/snppsession.h"

class QTcpServer;
class QTcpSocket;

namespace rufblitz {

class QueueRunner;

// Where the gateway listens: SNPP's port on loopback unless told otherwise.
struct ListenAddress {
    QHostAddress Address = QHostAddress(QHostAddress::LocalHost);
    quint16 Port = 444;
    QString Text() const;
};
inline constexpr quint16 SnppPort = 444;

// "PORT", "ADDRESS:PORT" or "[IPv6]:PORT" (an empty text: the default); "localhost" is loopback.
// Port 0 lets the system choose one. Nothing for anything else.
std::optional<ListenAddress> ParseListenAddress(const QString& text);

struct SnppServerLimits {
    int MaxSessions = 32;
    int IdleMs = 60 * 1000;
};

// The SNPP server: one SnppSession per connection, each on the one event loop, at most
// `MaxSessions` at once. A SEND's pages go to the queue runner and its reply waits for their
// outcomes; a client that has gone meanwhile does not stop them. One line on standard error
// (`tell`) for each session and each sending.
class SnppServer : public QObject {
    Q_OBJECT
  public:
    // `lookup` resolves a PAGEr id for a session from `origin` ("SNPP 127.0.0.1:40001").
    using LookupFor = std::function<SnppLookup(const QString& id, const QString& origin)>;
    SnppServer(QueueRunner& runner, LookupFor lookup, std::function<void(const QString&)> tell,
               SnppServerLimits limits = {}, QObject* parent = nullptr);
    ~SnppServer() override;

    // Listens at `address`; false with the reason in `problem`.
    bool Listen(const ListenAddress& address, QString* problem);
    // Serves a socket that is already listening (handed over by systemd).
    bool Adopt(int descriptor, QString* problem);
    // Where it listens, "127.0.0.1:444".
    QString Where() const;
    quint16 Port() const;

    int Sessions() const { return int(connections_.size()); }

    // The gateway ends: every client is told so (one waiting for a SEND, that its pages stay
    // queued) and closed.
    void Shutdown();

  private:
    struct Connection;
    void OnNewConnection();
    void OnReadable(Connection* connection);
    void Apply(Connection* connection, SnppStep step);
    void Submit(Connection* connection, const QList<SnppTarget>& targets);
    void Drop(Connection* connection);

    QueueRunner& runner_;
    LookupFor lookup_;
    std::function<void(const QString&)> tell_;
    SnppServerLimits limits_;
    QTcpServer* server_;
    QList<Connection*> connections_;
};

}  // namespace rufblitz
