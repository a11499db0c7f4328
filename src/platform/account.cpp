// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/account.h"

#include <pwd.h>
#include <unistd.h>

#include <QFile>
#include <vector>

namespace rufblitz {

namespace {

std::optional<Account> AccountOf(uid_t uid) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return std::nullopt;
    }
    const auto decoded = [](const char* text) {
        return text != nullptr ? QFile::decodeName(text) : QString();
    };
    return Account{decoded(found->pw_name), decoded(found->pw_dir)};
}

}  // namespace

std::optional<Account> OwnAccount() {
    return AccountOf(::geteuid());
}

QString AccountName(uid_t uid) {
    const std::optional<Account> account = AccountOf(uid);
    return account && !account->Name.isEmpty() ? account->Name : QString::number(uid);
}

}  // namespace rufblitz
