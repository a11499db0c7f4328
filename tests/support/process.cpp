// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/process.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

namespace rufblitz::test {

QString WorkerPath(const QString& name) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("worker_") + name);
}

QProcessEnvironment ProgramEnvironment(const QString& home, const QString& runtime,
                                       const QProcessEnvironment& base) {
    QProcessEnvironment env = base;
    // Without these the program cannot reach the display of whoever runs the tests.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("RUFBLITZ_HOME", home);
    env.insert("XDG_RUNTIME_DIR", runtime);
    return env;
}

Finished WaitForEnd(QProcess& process, int timeoutMs) {
    Finished f;
    // waitForFinished also returns false for a process that never started, so that case ends here
    // too, with inTime left unset.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return f;
    }
    f.inTime = true;
    // A crash gives -2, which no normal exit status on Unix can be, as those run from 0 to 255.
    f.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    f.out = QString::fromUtf8(process.readAllStandardOutput());
    f.err = QString::fromUtf8(process.readAllStandardError());
    return f;
}

Outcome CollectOutcome(QProcess& process, int timeoutMs) {
    const Finished f = WaitForEnd(process, timeoutMs);
    Outcome o;
    if (!f.inTime) {
        o.errors = "timed out";
        return o;
    }
    o.status = f.status;
    o.out = f.out;
    o.errors = f.err;
    for (const QString& line : o.errors.split('\n', Qt::SkipEmptyParts)) {
        // The prefix is 10 characters long: "Rufblitz: busy" becomes "busy", while any other line
        // is kept whole and marked, so a comparison with the expected messages fails.
        o.told << (line.startsWith("Rufblitz: ") ? line.mid(10) : "unexpected: " + line);
    }
    return o;
}

Outcome RunRufblitz(const QString& home, const QStringList& args, const QProcessEnvironment& base,
                    const std::function<void(QProcess&)>& prepare) {
    QTemporaryDir runtime;
    QProcess p;
    p.setProcessEnvironment(ProgramEnvironment(home, runtime.path(), base));
    // Called after the environment is set and before the start, so it can still change either.
    if (prepare) {
        prepare(p);
    }
    p.start(QStringLiteral(RUFBLITZ_BINARY), args);
    return CollectOutcome(p);
}

}  // namespace rufblitz::test
