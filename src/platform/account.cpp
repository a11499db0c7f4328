/*
 * Looks up the effective user's account entry with getpwuid_r and returns its name and home
 * directory as decoded strings.
 */
#include "platform/account.h"

#include <pwd.h>
#include <unistd.h>

#include <QFile>
#include <vector>

namespace rufblitz {

std::optional<Account> OwnAccount() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives 0 with found still null, so both are tested.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr) {
        return std::nullopt;
    }
    // The entry's texts lie in buffer, so they are converted before it goes; a null one becomes an
    // empty QString.
    const auto decoded = [](const char* text) {
        return text != nullptr ? QFile::decodeName(text) : QString();
    };
    return Account{decoded(found->pw_name), decoded(found->pw_dir)};
}

}  // namespace rufblitz
