/*
 * Gives tests a throwaway program directory, simulated time inside the program state, and ways to
 * act while a modal dialog holds up the caller. Message boxes are answered from a timer, since a
 * box's own nested event loop still fires it. Recorded warnings collect in one list for the whole
 * process until they are taken.
 */
#include "support/testsupport.h"

#include <pwd.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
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
    // Taken before the pointer moves into the state; it is valid until the state replaces or
    // destroys its clock.
    SimulatedClock& ref = *clock;
    state.clock = std::move(clock);
    return ref;
}
SimulatedEventPump& InstallPump(ProgramState& state, SimulatedClock& clock) {
    auto pump = std::make_unique<SimulatedEventPump>(clock);
    SimulatedEventPump& ref = *pump;
    state.pump = std::move(pump);
    return ref;
}
}  // namespace

// The struct declares the clock before the pump, so it is initialised first and can be handed to
// the pump here.
SimulatedTime::SimulatedTime(ProgramState& state, const QDateTime& start)
    : clock(InstallClock(state, start)), pump(InstallPump(state, clock)) {}

struct MessageBoxAnswerer::Impl {
    QList<QMessageBox::StandardButton> queue;
    QStringList texts;
    QList<QMessageBox::Icon> icons;
    QTimer timer;
    // Becomes null when the box is destroyed, so a later box at the same address is not mistaken
    // for this one.
    QPointer<QMessageBox> lastAnswered;
};

MessageBoxAnswerer::MessageBoxAnswerer() : impl_(std::make_unique<Impl>()) {
    impl_->timer.setInterval(5);
    // The plain pointer is good for as long as the timer can fire, because the timer is a member
    // of the same Impl.
    QObject::connect(&impl_->timer, &QTimer::timeout, [impl = impl_.get()] {
        if (impl->queue.isEmpty()) {
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A box already answered may still be the active one at the next tick; without this check
        // it would use up a second answer.
        if (box == nullptr || box == impl->lastAnswered || !box->isVisible()) {
            return;
        }
        impl->lastAnswered = box;
        // Text and icon are read before the click, which may close and destroy the box.
        impl->texts << box->text();
        impl->icons << box->icon();
        const QMessageBox::StandardButton which = impl->queue.takeFirst();
        if (QAbstractButton* b = box->button(which)) {
            b->click();
        } else {
            // A box without the wanted button is closed with that button's value as its result.
            box->done(which);
        }
    });
    impl_->timer.start();
}

MessageBoxAnswerer::~MessageBoxAnswerer() = default;

void MessageBoxAnswerer::Answer(QMessageBox::StandardButton button) {
    impl_->queue << button;
}
QStringList MessageBoxAnswerer::Texts() const {
    return impl_->texts;
}
QList<QMessageBox::Icon> MessageBoxAnswerer::Icons() const {
    return impl_->icons;
}
int MessageBoxAnswerer::Pending() const {
    return static_cast<int>(impl_->queue.size());
}

void Later(std::function<void()> action, int delayMs) {
    // With the application as context, the action is dropped if the application goes first.
    QTimer::singleShot(delayMs, qApp, std::move(action));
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
