#include "platform/dde.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPair>

#include "platform/progman.h"

namespace rufblitz {

namespace {

using Key = QPair<QString, QString>;

Key MakeKey(const QString& serviceName, const QString& topic) {
    return {serviceName.toCaseFolded(), topic.toCaseFolded()};
}

// The servers of this process. The built-in ones are there from the first look on.
QHash<Key, std::shared_ptr<DdeService>>& Registry() {
    static QHash<Key, std::shared_ptr<DdeService>> registry{
        {MakeKey(QStringLiteral("ProgMan"), QStringLiteral("Progman")),
         std::make_shared<ProgManService>()}};
    return registry;
}

}  // namespace

void RegisterDdeService(const QString& serviceName, const QString& topic,
                        std::shared_ptr<DdeService> service) {
    if (service == nullptr) {
        Registry().remove(MakeKey(serviceName, topic));
    } else {
        Registry().insert(MakeKey(serviceName, topic), std::move(service));
    }
}

std::shared_ptr<DdeService> FindDdeService(const QString& serviceName, const QString& topic) {
    return Registry().value(MakeKey(serviceName, topic));
}

ScopedDdeService::ScopedDdeService(const QString& serviceName, const QString& topic,
                                   std::shared_ptr<DdeService> service)
    : serviceName_(serviceName), topic_(topic), previous_(FindDdeService(serviceName, topic)) {
    RegisterDdeService(serviceName, topic, std::move(service));
}

ScopedDdeService::~ScopedDdeService() {
    RegisterDdeService(serviceName_, topic_, std::move(previous_));
}

bool DdeConversation::Connect(const QString& serviceName, const QString& topic) {
    service_ = FindDdeService(serviceName, topic);
    return service_ != nullptr;
}

QString DdeConversation::Request(const QString& item, int timeoutMs) {
    if (service_ == nullptr) {
        return {};
    }
    QElapsedTimer timer;
    timer.start();
    QString data = service_->Request(item);
    if (timer.elapsed() > timeoutMs) {
        return {};
    }
    return data;
}

bool DdeConversation::Execute(const QString& command, int timeoutMs) {
    if (service_ == nullptr) {
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    const bool done = service_->Execute(command);
    return done && timer.elapsed() <= timeoutMs;
}

}  // namespace rufblitz
