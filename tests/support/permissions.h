// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace rufblitz::test {

// The "nobody" account, which tests run as or give files to when they need someone else.
constexpr uid_t NobodyUid = 65534;
constexpr gid_t NobodyGid = 65534;

// Runs `action` without root's right to write anywhere: as root in a child process under the
// "nobody" account, otherwise right here. Returns what `action` returned.
bool WithoutPrivileges(const std::function<bool()>& action);

// Makes `dir` read-only for its owner; false when that does not stop us writing there (root).
bool MakeReadOnly(const QString& dir);
void MakeWritable(const QString& dir);

// Runs `check` like WithoutPrivileges and hands back what it returned: empty when all was as
// expected, otherwise what was not (as root it comes back from the child process).
QString CheckWithoutPrivileges(const std::function<QString()>& check);

// A fresh directory that the account WithoutPrivileges runs as can reach and owns, so that a
// test can take a right away from that account: as root it lies under a parent every account
// may enter and it and the files written through Write() belong to "nobody"; otherwise it is a
// temporary directory of this user like any other.
class UnprivilegedDir {
  public:
    UnprivilegedDir();
    bool IsValid() const;
    QString Path() const;
    QString File(const QString& name) const;
    bool Write(const QString& name, const QByteArray& bytes) const;
    QByteArray Read(const QString& name) const;

  private:
    std::unique_ptr<QTemporaryDir> dir_;
    bool valid_ = false;
};

}  // namespace rufblitz::test
