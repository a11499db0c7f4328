#pragma once

#include <QString>
#include <functional>

namespace rufblitz::test {

// Runs `action` without root's right to write anywhere: as root in a child process under the
// "nobody" account, otherwise right here. Returns what `action` returned.
bool WithoutPrivileges(const std::function<bool()>& action);

// Makes `dir` read-only for its owner; false when that does not stop us writing there (root).
bool MakeReadOnly(const QString& dir);
void MakeWritable(const QString& dir);

}  // namespace rufblitz::test
