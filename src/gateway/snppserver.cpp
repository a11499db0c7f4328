// SPDX-License-Identifier: GPL-3.0-or-later
#include "gateway/snppserver.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "gateway/queuerunner.h"

namespace rufblitz {

namespace {

// What a client may leave unread of our replies before we stop reading its commands, and what
// we read of its commands at a time: a client that sends without reading, or floods, costs a
// bounded amount of memory.
constexpr qint64 MaxUnsentBytes = qint64{64} * 1024;
constexpr qint64 ReadBufferBytes = qint64{8} * 1024;

QString AddressText(const QHostAddress& address, quint16 port) {
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(address.toString())
                             : address.toString();
    return QStringLiteral("%1:%2").arg(host).arg(port);
}

// Why the gateway cannot listen, in the words of its other messages: Qt's own are English.
QString ListenProblem(QAbstractSocket::SocketError error, quint16 port) {
    const QString which =
        port != 0 ? QStringLiteral("Port %1").arg(port) : QStringLiteral("Der Port");
    switch (error) {
        case QAbstractSocket::SocketAccessError:
            return which +
                   QStringLiteral(
                       " ist geschützt; Ports unter 1024 darf nur root öffnen (oder die "
                       "Socket-Unit von systemd, die ihn dem Gateway übergibt). Ein Port ab "
                       "1024 geht ohne, zum Beispiel --snpp=4444.");
        case QAbstractSocket::AddressInUseError:
            return which + QStringLiteral(
                               " ist schon belegt, von einem anderen Programm oder einem "
                               "zweiten Gateway.");
        case QAbstractSocket::SocketAddressNotAvailableError:
            return QStringLiteral(
                "Die Adresse gehört keiner Netzwerkschnittstelle dieses Rechners.");
        case QAbstractSocket::UnsupportedSocketOperationError:
            return QStringLiteral("Diese Art Adresse (IPv4 oder IPv6) kann dieser Rechner nicht.");
        case QAbstractSocket::SocketResourceError:
            return QStringLiteral("Das System hat keine Sockets mehr frei.");
        default:
            return port != 0 ? QStringLiteral("Der Socket meldet einen Fehler (Nummer %1).")
                                   .arg(int(error))
                             : QStringLiteral(
                                   "Der übergebene Deskriptor ist kein TCP-Socket, der "
                                   "auf Verbindungen wartet.");
    }
}

}  // namespace

QString ListenAddress::Text() const {
    return AddressText(Address, Port);
}

std::optional<ListenAddress> ParseListenAddress(const QString& text) {
    ListenAddress listen;
    if (text.isEmpty()) {
        return listen;
    }
    QString host;
    QString port = text;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1String("]:"));
        if (close < 0) {
            return std::nullopt;
        }
        host = text.mid(1, close - 1);
        port = text.mid(close + 2);
    } else if (const qsizetype colon = text.lastIndexOf(QLatin1Char(':')); colon >= 0) {
        host = text.left(colon);
        port = text.mid(colon + 1);
        if (host.contains(QLatin1Char(':'))) {
            return std::nullopt;  // an IPv6 address goes in brackets
        }
    }
    const bool digits =
        !port.isEmpty() && port.size() <= 5 &&
        std::all_of(port.begin(), port.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!digits || port.toInt() > 65535) {
        return std::nullopt;
    }
    listen.Port = quint16(port.toInt());
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return listen;
    }
    if (!host.isEmpty() && !listen.Address.setAddress(host)) {
        return std::nullopt;
    }
    return listen;
}

// The context of everything a connection does: deleted later, so that nothing it started runs
// on after it has gone, and nothing running now sees it go.
struct SnppServer::Connection : QObject {
    QTcpSocket* Socket = nullptr;  // a child
    SnppSession Session;
    QTimer Idle;
    QString Peer;    // "127.0.0.1:40001"
    QString Origin;  // as the queue keeps it: "SNPP 127.0.0.1:40001"
    QPointer<Submission> Sending;
    bool Closing = false;

    explicit Connection(SnppSession::Lookup lookup) : Session(std::move(lookup)) {}
};

SnppServer::SnppServer(QueueRunner& runner, LookupFor lookup,
                       std::function<void(const QString&)> tell, SnppServerLimits limits,
                       QObject* parent)
    : QObject(parent),
      runner_(runner),
      lookup_(std::move(lookup)),
      tell_(std::move(tell)),
      limits_(limits),
      server_(new QTcpServer(this)) {
    // Connections beyond the limit are taken and told so rather than left in the backlog.
    server_->setMaxPendingConnections(limits_.MaxSessions + 8);
    connect(server_, &QTcpServer::newConnection, this, &SnppServer::OnNewConnection);
}

SnppServer::~SnppServer() {
    const QList<Connection*> open = std::exchange(connections_, {});
    for (Connection* connection : open) {
        connection->Socket->disconnect();
        delete connection;
    }
}

bool SnppServer::Listen(const ListenAddress& address, QString* problem) {
    if (!server_->listen(address.Address, address.Port)) {
        *problem = ListenProblem(server_->serverError(), address.Port);
        return false;
    }
    return true;
}

bool SnppServer::Adopt(int descriptor, QString* problem) {
    if (!server_->setSocketDescriptor(descriptor)) {
        *problem = ListenProblem(server_->serverError(), 0);
        return false;
    }
    return true;
}

QString SnppServer::Where() const {
    return AddressText(server_->serverAddress(), server_->serverPort());
}

quint16 SnppServer::Port() const {
    return server_->serverPort();
}

void SnppServer::OnNewConnection() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        const QString origin = AddressText(socket->peerAddress(), socket->peerPort());
        if (connections_.size() >= limits_.MaxSessions) {
            tell_(QStringLiteral("Verbindung von %1 abgewiesen: schon %2")
                      .arg(origin, limits_.MaxSessions == 1
                                       ? QStringLiteral("1 Sitzung")
                                       : QStringLiteral("%1 Sitzungen").arg(limits_.MaxSessions)));
            socket->write(SnppSession::TooManySessions());
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromHost();
            continue;
        }
        socket->setReadBufferSize(ReadBufferBytes);
        const QString from = QStringLiteral("SNPP ") + origin;
        auto* connection =
            new Connection([this, from](const QString& id) { return lookup_(id, from); });
        socket->setParent(connection);
        connection->Socket = socket;
        connection->Peer = origin;
        connection->Origin = from;
        connection->Idle.setSingleShot(true);
        connection->Idle.setInterval(limits_.IdleMs);
        connections_.append(connection);
        connect(&connection->Idle, &QTimer::timeout, connection, [this, connection] {
            tell_(QStringLiteral("Sitzung von %1: zu lange nichts gehört, getrennt")
                      .arg(connection->Peer));
            Apply(connection, connection->Session.IdleTimeout());
        });
        connect(socket, &QTcpSocket::readyRead, connection,
                [this, connection] { OnReadable(connection); });
        // A client that had stopped reading our replies has caught up: read its commands again.
        connect(socket, &QTcpSocket::bytesWritten, connection, [this, connection] {
            if (connection->Socket->bytesToWrite() < MaxUnsentBytes / 2 &&
                connection->Socket->bytesAvailable() > 0) {
                OnReadable(connection);
            }
        });
        connect(socket, &QTcpSocket::disconnected, connection,
                [this, connection] { Drop(connection); });
        connect(socket, &QTcpSocket::errorOccurred, connection, [this, connection] {
            if (connection->Socket->state() != QAbstractSocket::ConnectedState) {
                Drop(connection);
            }
        });
        tell_(QStringLiteral("Sitzung von %1").arg(origin));
        socket->write(SnppSession::Greeting());
        connection->Idle.start();
    }
}

void SnppServer::OnReadable(Connection* connection) {
    QTcpSocket* socket = connection->Socket;
    // While a SEND waits, the client's next commands wait in the socket; so they do while the
    // client leaves our replies unread.
    while (!connection->Closing && !connection->Session.Waiting() &&
           socket->bytesToWrite() < MaxUnsentBytes && socket->bytesAvailable() > 0) {
        Apply(connection, connection->Session.Feed(socket->read(ReadBufferBytes)));
    }
}

void SnppServer::Apply(Connection* connection, SnppStep step) {
    QTcpSocket* socket = connection->Socket;
    if (!step.Reply.isEmpty() || step.Send) {
        connection->Idle.start();
    }
    if (!step.Reply.isEmpty()) {
        socket->write(step.Reply);
    }
    if (step.Close) {
        connection->Closing = true;
        connection->Idle.stop();
        socket->disconnectFromHost();
        return;
    }
    if (step.Send) {
        connection->Idle.stop();
        Submit(connection, *step.Send);
    }
}

void SnppServer::Submit(Connection* connection, const QList<SnppTarget>& targets) {
    QList<QueuedPage> pages;
    for (const SnppTarget& target : targets) {
        if (target.Page) {
            pages.append(*target.Page);
        }
    }
    // The outcomes in the order of the targets: members the book lacks have theirs already.
    const auto outcomesWith = [targets](const QList<PlannedOutcome>& called) {
        QList<PlannedOutcome> outcomes;
        qsizetype next = 0;
        for (const SnppTarget& target : targets) {
            if (target.Page) {
                outcomes.append(called.value(next++));
            } else {
                outcomes.append(PlannedOutcome{target.Label, PlannedOutcome::Kind::NotInBook});
            }
        }
        return outcomes;
    };
    tell_(QStringLiteral("Sendung von %1: %2").arg(connection->Peer, Rufe(pages.size())));
    if (pages.isEmpty()) {
        Apply(connection, connection->Session.Finish(outcomesWith({})));
        return;
    }
    QString refusal;
    Submission* submission = runner_.Submit(pages, &refusal);
    if (submission == nullptr) {
        tell_(QStringLiteral("Sendung von %1 abgewiesen: %2").arg(connection->Peer, refusal));
        Apply(connection, connection->Session.FinishRefused(refusal));
        return;
    }
    connection->Sending = submission;
    // Tied to the connection's socket: a client that has gone gets nothing, its pages go out.
    connect(submission, &Submission::Finished, connection,
            [this, connection, submission, outcomesWith] {
                connection->Sending = nullptr;
                Apply(connection, connection->Session.Finish(outcomesWith(submission->Outcomes())));
                OnReadable(connection);
            });
}

void SnppServer::Drop(Connection* connection) {
    const qsizetype at = connections_.indexOf(connection);
    if (at < 0) {
        return;
    }
    connections_.removeAt(at);
    tell_(QStringLiteral("Sitzung von %1 beendet%2")
              .arg(connection->Peer, connection->Sending != nullptr
                                         ? QStringLiteral("; ihre Rufe gehen trotzdem hinaus")
                                         : QString()));
    connection->Closing = true;
    connection->Idle.stop();
    connection->deleteLater();
}

void SnppServer::Shutdown() {
    server_->close();
    const QList<Connection*> open = connections_;
    for (Connection* connection : open) {
        const QString text = connection->Sending != nullptr
                                 ? QStringLiteral(
                                       "Das Gateway wird beendet; die Rufe bleiben in "
                                       "der Warteschlange und gehen beim nächsten Start "
                                       "hinaus")
                                 : QStringLiteral("Das Gateway wird beendet");
        connection->Socket->write(QByteArray("421 ") + text.toUtf8() + "\r\n");
        connection->Socket->flush();
        connection->Closing = true;
        connection->Socket->disconnectFromHost();
    }
}

}  // namespace rufblitz

#include "moc_snppserver.cpp"
