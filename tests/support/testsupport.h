// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "common/programstate.h"
#include "support/simulatedtime.h"

namespace rufblitz::test {

// A fresh program directory for one test.
class TempProgramDir {
  public:
    TempProgramDir();
    QString Path() const { return dir_.path(); }
    QString File(const QString& name) const;
    QByteArray Read(const QString& name) const;
    void Write(const QString& name, const QByteArray& bytes) const;

  private:
    QTemporaryDir dir_;
};

// A data and a configuration home of the test's own ($XDG_DATA_HOME = <dir>/data,
// $XDG_CONFIG_HOME = <dir>/config), set while this object lives; the launcher store writes there.
class PrivateXdgHomes {
  public:
    PrivateXdgHomes();
    QString Path() const { return dir_.path(); }

  private:
    QTemporaryDir dir_;
};

// Installs a simulated clock into `state`; it stays owned by the state.
struct SimulatedTime {
    explicit SimulatedTime(ProgramState& state,
                           const QDateTime& start = QDateTime(QDate(2026, 12, 22), QTime(10, 0)));
    SimulatedClock& clock;

    // The clock's: what the world does meanwhile, a hook at every step, and the run itself.
    void After(qint64 delayMs, std::function<void()> action) {
        clock.After(delayMs, std::move(action));
    }
    void OnEveryStep(std::function<void()> hook) { clock.OnEveryStep(std::move(hook)); }
    bool RunUntil(const std::function<bool()>& done, int realTimeoutMs = 30000) {
        return clock.RunUntil(done, realTimeoutMs);
    }
};

// Runs `action` on the event loop after the current one returns (for modal dialogs).
void Later(std::function<void()> action, int delayMs = 0);

// Lets pending events run once; when there are none, sleeps until one comes or `maxWaitMs` has
// passed (a real port's bytes, a timer).
void ProcessEventsOnce(int maxWaitMs);

// Waits (real time) until `condition` holds or `timeoutMs` passes; processes events meanwhile.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000);

// The seed of a test that kills at random moments: RUFBLITZ_CRASH_SEED (any unsigned 32-bit
// number, as printed) repeats a run; otherwise a new one. Printed as crash_seed=N.
quint32 CrashSeed();

// Our account's name, or its number when the account database has none.
QString OwnUserName();
// Writes a file of one byte at `path`.
bool MakeFile(const QString& path);

// Keeps every message above the debug level that Qt or the program prints, from the first call
// on; TakeWarnings hands back those since the last take.
void RecordWarnings();
QStringList TakeWarnings();

}  // namespace rufblitz::test
