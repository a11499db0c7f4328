#pragma once

#include <QHash>
#include <QPair>
#include <QString>
#include <memory>

namespace rufblitz {

// A DDE server inside this process, reached by its service and topic name. Program Manager does
// not exist on Linux; the services registered here stand in for the programs a DDE client of
// Windows would talk to.
class DdeService {
  public:
    virtual ~DdeService() = default;
    // The data of `item`; empty when the service has none.
    virtual QString Request(const QString& item) = 0;
    // Carries out `command`; false when the service rejects it.
    virtual bool Execute(const QString& command) = 0;
    // Why the last Execute was rejected, in German; empty when the service gives no reason.
    virtual QString Problem() const { return {}; }
};

// The servers a program can reach, by (service name, topic). Names compare without regard to
// case, as DDE names do. The program holds one for its whole run; tests make their own.
class DdeRegistry {
  public:
    // With the built-in Program Manager ("ProgMan" / "Progman") registered.
    DdeRegistry();
    ~DdeRegistry();
    DdeRegistry(const DdeRegistry&) = delete;
    DdeRegistry& operator=(const DdeRegistry&) = delete;

    // Registers `service` under (serviceName, topic), replacing what was there; nullptr removes
    // the entry.
    void Register(const QString& serviceName, const QString& topic,
                  std::shared_ptr<DdeService> service);
    // The service under (serviceName, topic); nullptr when there is none.
    std::shared_ptr<DdeService> Find(const QString& serviceName, const QString& topic) const;

  private:
    QHash<QPair<QString, QString>, std::shared_ptr<DdeService>> services_;
};

// Puts another service in place of one in `registry` for the life of the guard, then restores
// the previous one. The registry must outlive the guard.
class ScopedDdeService {
  public:
    ScopedDdeService(DdeRegistry& registry, const QString& serviceName, const QString& topic,
                     std::shared_ptr<DdeService> service);
    ~ScopedDdeService();
    ScopedDdeService(const ScopedDdeService&) = delete;
    ScopedDdeService& operator=(const ScopedDdeService&) = delete;

  private:
    DdeRegistry& registry_;
    QString serviceName_;
    QString topic_;
    std::shared_ptr<DdeService> previous_;
};

// One client conversation: connect, any number of requests and executes, close. Every call
// waits for the answer up to its time limit; an answer that comes later counts as no answer.
// A connected conversation keeps its server, whatever later happens to the registry.
class DdeConversation {
  public:
    DdeConversation() = default;
    ~DdeConversation() { Close(); }
    DdeConversation(const DdeConversation&) = delete;
    DdeConversation& operator=(const DdeConversation&) = delete;

    // False when no server of `registry` answers for (serviceName, topic).
    bool Connect(const DdeRegistry& registry, const QString& serviceName, const QString& topic);
    bool IsConnected() const { return service_ != nullptr; }
    // The item's data; empty on any failure (not connected, no data, time limit passed).
    QString Request(const QString& item, int timeoutMs);
    // True when the server carried out the command within the time limit. Otherwise `problem`
    // gets the server's reason, empty when it gave none.
    bool Execute(const QString& command, int timeoutMs, QString* problem = nullptr);
    void Close() { service_.reset(); }

  private:
    std::shared_ptr<DdeService> service_;
};

}  // namespace rufblitz
