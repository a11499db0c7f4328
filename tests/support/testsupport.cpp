// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/testsupport.h"

#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace rufblitz::test {

TempProgramDir::TempProgramDir() {
    dir_.setAutoRemove(true);
}

QString TempProgramDir::File(const QString& name) const {
    return dir_.filePath(name);
}

QByteArray TempProgramDir::Read(const QString& name) const {
    QFile f(File(name));
    if (!f.open(QIODevice::ReadOnly)) {
        // A file that cannot be opened reads as empty, so a test cannot tell it from an empty one.
        return {};
    }
    return f.readAll();
}

void TempProgramDir::Write(const QString& name, const QByteArray& bytes) const {
    QFile f(File(name));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        f.write(bytes);
    }
}

namespace {
SimulatedClock& InstallClock(ProgramState& state, const QDateTime& start) {
    auto clock = std::make_unique<SimulatedClock>(start);
    SimulatedClock& ref = *clock;
    state.Adapters.Clock = std::move(clock);
    return ref;
}
}  // namespace

SimulatedTime::SimulatedTime(ProgramState& state, const QDateTime& start)
    : clock(InstallClock(state, start)) {}

void Later(std::function<void()> action, int delayMs) {
    QTimer::singleShot(delayMs, QCoreApplication::instance(), std::move(action));
}

void ProcessEventsOnce(int maxWaitMs) {
    // Its own deadline is the only timer of its own; any other event ends the sleep sooner.
    static QTimer* deadline = [] {
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        return timer;
    }();
    deadline->start(std::max(maxWaitMs, 0));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

quint32 CrashSeed() {
    bool given = false;
    // Parsed as unsigned: the printed seeds reach 4294967295, past what an int takes.
    quint32 seed = qEnvironmentVariable("RUFBLITZ_CRASH_SEED").trimmed().toUInt(&given);
    if (!given) {
        seed = QRandomGenerator::system()->generate();
    }
    qInfo("crash_seed=%u", seed);
    return seed;
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    // The condition is checked before the time, so one that already holds succeeds even with a
    // timeout of 0.
    while (!condition()) {
        if (t.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns at once when nothing is pending; the short sleep keeps the loop
        // from spinning.
        QTest::qSleep(2);
    }
    return true;
}

PrivateXdgHomes::PrivateXdgHomes() {
    // The directory is only named here, not created.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir_.path() + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.path() + QStringLiteral("/config")));
}

QString OwnUserName() {
    const passwd* entry = ::getpwuid(::geteuid());
    return entry != nullptr ? QString::fromLocal8Bit(entry->pw_name) : QString::number(::geteuid());
}

bool MakeFile(const QString& path) {
    QFile f(path);
    // Opening for writing empties a file already there, so success leaves exactly one byte.
    return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
}

namespace {

QStringList g_warnings;

void KeepWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtDebugMsg && type != QtInfoMsg) {
        g_warnings << text;
    }
}

}  // namespace

void RecordWarnings() {
    qInstallMessageHandler(KeepWarning);
}

QStringList TakeWarnings() {
    // Hands over the list and leaves an empty one in a single step.
    return std::exchange(g_warnings, {});
}

}  // namespace rufblitz::test
