// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "support/permissions.h"
#include "support/process.h"

namespace rufblitz::test {

// Another user's files and servers for tests, as "nobody" (NobodyUid). Only root can give a
// file away or run as someone else.

// Why another user's things cannot be set up here; empty when they can.
QString WhyNoOtherUser();

// Hands `path` itself (a symlink is not followed) to the other user.
bool GiveToOtherUser(const QString& path);

// Copies of programs of the build tree in a folder the other user can reach, so that they can be
// run as that user: the build tree may lie in a private folder (a CI checkout).
class ReachablePrograms {
  public:
    // Copies each of `programs`; false when that failed.
    bool Make(const QStringList& programs);
    // The copy of `program`.
    QString Copy(const QString& program) const;

  private:
    QTemporaryDir dir_;
};

// For QProcess::setChildProcessModifier: the child drops root and runs as the other user (it ends
// with status 99 when it cannot).
void BecomeOtherUser();

// Runs the binary as RunRufblitz does, but as the other user (root only): a copy that user can
// reach, in a runtime directory of that user's; `home` must be one that user may use.
Outcome RunRufblitzAsOtherUser(const QString& home, const QStringList& args);

// A local-socket server of the other user at `path`, listening in a child process for as long
// as this object lives. The kernel accepts connections; nobody ever answers them. With
// `giveSocketAway` false the socket file stays ours, only the listening process is theirs.
class OtherUsersServer {
  public:
    explicit OtherUsersServer(const QString& path, bool giveSocketAway = true);
    ~OtherUsersServer();
    OtherUsersServer(const OtherUsersServer&) = delete;
    OtherUsersServer& operator=(const OtherUsersServer&) = delete;

    bool IsListening() const { return listening_; }

  private:
    pid_t child_ = -1;
    int control_ = -1;  // the child ends when this closes
    bool listening_ = false;
};

}  // namespace rufblitz::test
