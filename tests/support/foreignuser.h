#pragma once

#include <sys/types.h>

#include <QString>

#include "support/permissions.h"

namespace rufblitz::test {

// Another user's files and servers for tests, as "nobody" (NobodyUid). Only root can give a
// file away or run as someone else.

// Why another user's things cannot be set up here; empty when they can.
QString WhyNoOtherUser();

// Hands `path` itself (a symlink is not followed) to the other user.
bool GiveToOtherUser(const QString& path);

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
