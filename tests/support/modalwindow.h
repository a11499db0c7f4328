// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>
#include <memory>

class QDialog;

namespace rufblitz::test {

// Runs `action` once on the modal window named `objectName`, from inside its own event loop
// (for windows opened with exec()), as soon as it is the active modal widget and `ready` (when
// given) holds for it. Looks every few milliseconds from the moment it is made until it has run,
// at most `timeoutMs`, or until it goes.
class WhenModal {
  public:
    WhenModal(const QString& objectName, std::function<void(QDialog*)> action,
              std::function<bool(QDialog*)> ready = {}, int timeoutMs = 15000);
    ~WhenModal();
    WhenModal(const WhenModal&) = delete;
    WhenModal& operator=(const WhenModal&) = delete;

    bool Ran() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace rufblitz::test
