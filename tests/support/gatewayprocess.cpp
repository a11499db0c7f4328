// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/gatewayprocess.h"

#include <signal.h>

#include <QRegularExpression>

#include "support/process.h"
#include "support/testsupport.h"

namespace rufblitz::test {

GatewayProcess::GatewayProcess(QString home, QString listen, std::function<void(QProcess&)> prepare)
    : home_(std::move(home)), listen_(std::move(listen)), prepare_(std::move(prepare)) {
    process_.setProcessEnvironment(Environment());
}

GatewayProcess::~GatewayProcess() {
    Kill();
}

QProcessEnvironment GatewayProcess::Environment() const {
    return ProgramEnvironment(home_, runtime_.path());
}

bool GatewayProcess::Start(int timeoutMs) {
    err_.clear();
    port_ = 0;
    if (prepare_) {
        prepare_(process_);
    }
    process_.start(QStringLiteral(RUFBLITZ_BINARY), {QStringLiteral("--snpp=") + listen_});
    if (!process_.waitForStarted()) {
        return false;
    }
    static const QRegularExpression listening(
        QStringLiteral("SNPP-Gateway hört auf [^ ]*:(\\d+),"));
    return WaitFor(
               [&] {
                   const QRegularExpressionMatch m = listening.match(Errors());
                   if (m.hasMatch()) {
                       port_ = quint16(m.captured(1).toUInt());
                   }
                   return port_ != 0 || process_.state() == QProcess::NotRunning;
               },
               timeoutMs) &&
           port_ != 0;
}

QString GatewayProcess::Errors() {
    // What it has written by now, whether the event loop ran meanwhile or not.
    while (process_.state() == QProcess::Running && process_.waitForReadyRead(20)) {
    }
    err_ += process_.readAllStandardError();
    return QString::fromUtf8(err_);
}

QStringList GatewayProcess::Told() {
    QStringList told;
    for (const QString& line : Errors().split('\n', Qt::SkipEmptyParts)) {
        told << (line.startsWith("Rufblitz: ") ? line.mid(10) : "unexpected: " + line);
    }
    return told;
}

bool GatewayProcess::WaitForTold(const QString& text, int timeoutMs) {
    return WaitFor([&] { return Errors().contains(text); }, timeoutMs);
}

int GatewayProcess::Stop(int signal, int timeoutMs) {
    if (process_.state() == QProcess::NotRunning) {
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -2;
    }
    ::kill(pid_t(process_.processId()), signal);
    if (!process_.waitForFinished(timeoutMs)) {
        Kill();
        return -1;
    }
    Errors();
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -2;
}

void GatewayProcess::Kill() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(10000);
    }
    Errors();
}

}  // namespace rufblitz::test
