// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

namespace rufblitz::test {

// A helper program built beside the test (tests/e2e/worker_<name>.cpp).
QString WorkerPath(const QString& name);

// The environment the real program runs in from a test: `base` without a display, with
// RUFBLITZ_HOME=`home` and its own runtime directory (so that parallel tests do not see each
// other's instance).
QProcessEnvironment ProgramEnvironment(
    const QString& home, const QString& runtime,
    const QProcessEnvironment& base = QProcessEnvironment::systemEnvironment());

struct Finished {
    bool inTime = false;  // false: killed after the time limit
    int status = -1;      // the exit code; -2 for a crash; -1 when not in time
    QString out;          // standard output
    QString err;          // standard error
};

// Waits for a started process to end, killing it after `timeoutMs`.
Finished WaitForEnd(QProcess& process, int timeoutMs);

// What a run of the real program left.
struct Outcome {
    int status = -1;
    QString out;       // standard output
    QStringList told;  // the "Rufblitz: " lines of standard error, without the prefix
    QString errors;    // all of standard error, for failure messages
};

// Runs the binary with `args` on program directory `home`, as from a script: no display, its
// own runtime directory. `prepare` may change the process (its environment) before it starts. Any
// other line on standard error than "Rufblitz: ..." (a warning of Qt's) shows in `told` as
// "unexpected: ...", so that a test sees it.
Outcome RunRufblitz(const QString& home, const QStringList& args,
                    const QProcessEnvironment& base = QProcessEnvironment::systemEnvironment(),
                    const std::function<void(QProcess&)>& prepare = {});
// The same for a process already set up and started.
Outcome CollectOutcome(QProcess& process, int timeoutMs = 90000);

}  // namespace rufblitz::test
