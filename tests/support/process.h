#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace rufblitz::test {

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

}  // namespace rufblitz::test
