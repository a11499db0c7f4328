// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <QString>
#include <optional>

namespace rufblitz {

// The effective user's entry in the account database.
struct Account {
    QString Name;
    QString Home;
};
// Nothing when the database has no entry for us (a container may run under a bare number).
std::optional<Account> OwnAccount();

// The name of account `uid`, or its number when the database has no entry for it.
QString AccountName(uid_t uid);

}  // namespace rufblitz
