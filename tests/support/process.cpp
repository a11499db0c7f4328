#include "support/process.h"

namespace rufblitz::test {

QProcessEnvironment ProgramEnvironment(const QString& home, const QString& runtime,
                                       const QProcessEnvironment& base) {
    QProcessEnvironment env = base;
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("RUFBLITZ_HOME", home);
    env.insert("XDG_RUNTIME_DIR", runtime);
    return env;
}

Finished WaitForEnd(QProcess& process, int timeoutMs) {
    Finished f;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return f;
    }
    f.inTime = true;
    f.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    f.out = QString::fromUtf8(process.readAllStandardOutput());
    f.err = QString::fromUtf8(process.readAllStandardError());
    return f;
}

}  // namespace rufblitz::test
