// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

namespace rufblitz {

// The lock file by which Qt's serial port keeps other programs off a device ("LCK.." and the
// device's name, in the first of its lock directories that fits). One left by a run that was
// killed stays until its owner or root removes it, and blocks everyone else.
struct SerialLock {
    QString Path;
    QString Owner;         // the account that owns the file
    qint64 Pid = 0;        // the process that made it; 0 when the file names none
    bool Running = false;  // that process still runs
};

// Where Qt's serial port keeps the lock of `device`; "" when it has no lock directory.
QString SerialLockPath(const QString& device);

// The lock file of `device`, when there is one.
std::optional<SerialLock> FindSerialLock(const QString& device);

// What the user is told of it: the file, its owner, whether its process still runs and what to do.
QString SerialLockText(const SerialLock& lock);

}  // namespace rufblitz
