#include "platform/dde.h"

#include <QElapsedTimer>

#include "platform/progmanservice.h"

namespace rufblitz {

namespace {

// Both parts are case-folded, so "PROGMAN" and "ProgMan" give one key.
QPair<QString, QString> MakeKey(const QString& serviceName, const QString& topic) {
    return {serviceName.toCaseFolded(), topic.toCaseFolded()};
}

// Behind the old entry points, made at their first use.
}  // namespace

DdeRegistry::DdeRegistry() {
    Register(QStringLiteral("ProgMan"), QStringLiteral("Progman"),
             std::make_shared<ProgManService>());
}

DdeRegistry::~DdeRegistry() = default;

void DdeRegistry::Register(const QString& serviceName, const QString& topic,
                           std::shared_ptr<DdeService> service) {
    if (service == nullptr) {
        services_.remove(MakeKey(serviceName, topic));
    } else {
        services_.emplace(MakeKey(serviceName, topic), std::move(service));
    }
}

std::shared_ptr<DdeService> DdeRegistry::Find(const QString& serviceName,
                                              const QString& topic) const {
    return services_.value(MakeKey(serviceName, topic));
}

// previous_ has to be looked up here, before the body overwrites the entry.
ScopedDdeService::ScopedDdeService(DdeRegistry& registry, const QString& serviceName,
                                   const QString& topic, std::shared_ptr<DdeService> service)
    : registry_(registry),
      serviceName_(serviceName),
      topic_(topic),
      previous_(registry.Find(serviceName, topic)) {
    registry_.Register(serviceName, topic, std::move(service));
}

ScopedDdeService::~ScopedDdeService() {
    // A null previous_ makes Register remove the entry, as it was before the guard. Guards nested
    // on one name must end in reverse order.
    registry_.Register(serviceName_, topic_, std::move(previous_));
}

bool DdeConversation::Connect(const DdeRegistry& registry, const QString& serviceName,
                              const QString& topic) {
    service_ = registry.Find(serviceName, topic);
    return service_ != nullptr;
}

QString DdeConversation::Request(const QString& item, int timeoutMs) {
    if (service_ == nullptr) {
        return {};
    }
    QElapsedTimer timer;
    timer.start();
    QString data = service_->Request(item);
    // The limit does not cut the call short; it is checked once the service has returned.
    if (timer.elapsed() > timeoutMs) {
        return {};
    }
    return data;
}

bool DdeConversation::Execute(const QString& command, int timeoutMs, QString* problem) {
    if (problem != nullptr) {
        problem->clear();
    }
    if (service_ == nullptr) {
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    const bool done = service_->Execute(command);
    if (!done && problem != nullptr) {
        *problem = service_->Problem();
    }
    return done && timer.elapsed() <= timeoutMs;
}

}  // namespace rufblitz
