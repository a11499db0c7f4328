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

// Installs a simulated clock and event pump into `state`; they stay owned by the state.
struct SimulatedTime {
    explicit SimulatedTime(ProgramState& state,
                           const QDateTime& start = QDateTime(QDate(2026, 12, 22), QTime(10, 0)));
    SimulatedClock& clock;
    SimulatedEventPump& pump;
};

// Runs `action` on the event loop after the current one returns (for modal dialogs).
void Later(std::function<void()> action, int delayMs = 0);

// Waits (real time) until `condition` holds or `timeoutMs` passes; processes events meanwhile.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000);

// Our account's name, or its number when the account database has none.
QString OwnUserName();
// Writes a file of one byte at `path`.
bool MakeFile(const QString& path);

// Keeps every message above the debug level that Qt or the program prints, from the first call
// on; TakeWarnings hands back those since the last take.
void RecordWarnings();
QStringList TakeWarnings();

}  // namespace rufblitz::test
