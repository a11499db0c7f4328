// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/stopsignals.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <csignal>

namespace rufblitz {

namespace {

constexpr std::array<int, 3> Signals = {SIGTERM, SIGINT, SIGHUP};

// The pipe's ends; the handler can reach nothing but a plain variable.
int pipeRead = -1;
volatile sig_atomic_t pipeWrite = -1;
std::array<struct sigaction, Signals.size()> former{};

void OnSignal(int signalNumber) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already says that a signal came.
    [[maybe_unused]] const ssize_t written = ::write(pipeWrite, &byte, 1);
    errno = saved;
}

}  // namespace

StopSignals::StopSignals(QObject* parent) : QObject(parent) {
    int fds[2];
    if (pipeRead >= 0 || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    pipeRead = fds[0];
    pipeWrite = fds[1];
    notifier_ = std::make_unique<QSocketNotifier>(pipeRead, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { Drain(); });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < Signals.size(); ++i) {
        ::sigaction(Signals[i], &action, &former[i]);
    }
}

StopSignals::~StopSignals() {
    if (!notifier_) {
        return;
    }
    for (std::size_t i = 0; i < Signals.size(); ++i) {
        ::sigaction(Signals[i], &former[i], nullptr);
    }
    notifier_.reset();
    ::close(pipeWrite);
    ::close(pipeRead);
    pipeWrite = -1;
    pipeRead = -1;
}

bool StopSignals::Arrived() {
    Drain();
    return arrived_;
}

void StopSignals::Drain() {
    if (!notifier_) {
        return;
    }
    unsigned char bytes[16];
    for (;;) {
        const ssize_t n = ::read(pipeRead, bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        arrived_ = true;
        for (ssize_t i = 0; i < n; ++i) {
            emit Received(bytes[i]);
        }
    }
}

}  // namespace rufblitz

#include "moc_stopsignals.cpp"
