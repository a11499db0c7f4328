// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

namespace rufblitz::test {

// The real program as the paging gateway (`rufblitz --snpp=127.0.0.1:0`) on a program directory
// of the test's own, with a runtime directory of its own: it listens on a port the system picks
// and says which on standard error.
class GatewayProcess {
  public:
    // `listen`: the value of --snpp; `prepare` may change the process before it starts.
    explicit GatewayProcess(QString home, QString listen = QStringLiteral("127.0.0.1:0"),
                            std::function<void(QProcess&)> prepare = {});
    ~GatewayProcess();  // SIGKILL when still running
    GatewayProcess(const GatewayProcess&) = delete;
    GatewayProcess& operator=(const GatewayProcess&) = delete;

    // Starts it and waits until it listens; false (see Told()) when it did not.
    bool Start(int timeoutMs = 20000);
    quint16 Port() const { return port_; }
    QString Runtime() const { return runtime_.path(); }
    // The environment it runs in, for other starts that are to meet it.
    QProcessEnvironment Environment() const;
    // The "Rufblitz: " lines of standard error so far, without the prefix (others as
    // "unexpected: ..."), and standard error as it came.
    QStringList Told();
    QString Errors();
    // Waits until a line of standard error contains `text`.
    bool WaitForTold(const QString& text, int timeoutMs = 30000);
    QProcess& Process() { return process_; }
    // Sends `signal` and waits for the end: the exit status, or -1 when not in time, -2 for a
    // crash.
    int Stop(int signal, int timeoutMs = 10000);
    void Kill();

  private:
    QString home_;
    QString listen_;
    std::function<void(QProcess&)> prepare_;
    QTemporaryDir runtime_;
    QProcess process_;
    QByteArray err_;
    quint16 port_ = 0;
};

}  // namespace rufblitz::test
