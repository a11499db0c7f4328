#pragma once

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
};

// Registers `service` under (serviceName, topic), replacing what was there; nullptr removes the
// entry. Names compare without regard to case, as DDE names do. By default the built-in
// Program Manager ("ProgMan" / "Progman") is registered.
void RegisterDdeService(const QString& serviceName, const QString& topic,
                        std::shared_ptr<DdeService> service);
std::shared_ptr<DdeService> FindDdeService(const QString& serviceName, const QString& topic);

// Puts another service in place of one for the life of the guard, then restores the previous.
class ScopedDdeService {
  public:
    ScopedDdeService(const QString& serviceName, const QString& topic,
                     std::shared_ptr<DdeService> service);
    ~ScopedDdeService();
    ScopedDdeService(const ScopedDdeService&) = delete;
    ScopedDdeService& operator=(const ScopedDdeService&) = delete;

  private:
    QString serviceName_;
    QString topic_;
    std::shared_ptr<DdeService> previous_;
};

// One client conversation: connect, any number of requests and executes, close. Every call
// waits for the answer up to its time limit; an answer that comes later counts as no answer.
class DdeConversation {
  public:
    DdeConversation() = default;
    ~DdeConversation() { Close(); }
    DdeConversation(const DdeConversation&) = delete;
    DdeConversation& operator=(const DdeConversation&) = delete;

    // False when no server answers for (serviceName, topic).
    bool Connect(const QString& serviceName, const QString& topic);
    bool IsConnected() const { return service_ != nullptr; }
    // The item's data; empty on any failure (not connected, no data, time limit passed).
    QString Request(const QString& item, int timeoutMs);
    // True when the server carried out the command within the time limit.
    bool Execute(const QString& command, int timeoutMs);
    void Close() { service_.reset(); }

  private:
    std::shared_ptr<DdeService> service_;
};

}  // namespace rufblitz
