// SPDX-License-Identifier: GPL-3.0-or-later
// modemsim: a Hayes modem on a pseudo-terminal, dialled into a paging network that answers with
// a voice prompt and listens for touch tones. Single-threaded and deterministic, so tests and
// benches can run the real serial code against it.
//
// This file holds the event loop; the parts it drives live beside it: the terminal (pty), the
// command interpreter (modem), the line and network (network), timers and the transcript.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "clock.h"
#include "modem.h"
#include "network.h"
#include "options.h"
#include "pty.h"
#include "timers.h"
#include "transcript.h"

namespace {

using namespace modemsim;

int g_signalPipe[2] = {-1, -1};

// SIGTERM and SIGINT only wake the loop through a pipe, so that it ends between two events and
// removes its link.
void OnSignal(int) {
    const int saved = errno;
    const char b = 1;
    [[maybe_unused]] ssize_t n = write(g_signalPipe[1], &b, 1);
    errno = saved;
}

class Simulator {
  public:
    explicit Simulator(Options options) : o_(std::move(options)) {}
    int Run();

  private:
    int PollTimeout() const;
    void PortClosed();

    Options o_;
    SimClock clock_;
    Transcript transcript_{clock_};
    Timers timers_{clock_};
    Pty pty_{clock_, transcript_};
    PagingNetwork network_{o_, clock_, timers_, transcript_};
    Modem modem_{o_, timers_, transcript_, pty_, network_};
};

int Simulator::PollTimeout() const {
    int64_t timeout = timers_.MsUntilNext();
    if (const int64_t pace = pty_.MsUntilBabble(); pace >= 0) {
        timeout = timeout < 0 ? pace : std::min(timeout, pace);
    }
    if (!pty_.IsOpen()) {
        // Nobody has the port open: look again every few ms.
        timeout = timeout < 0 ? 5 : std::min<int64_t>(timeout, 5);
    }
    return static_cast<int>(std::min<int64_t>(timeout, 1000000));
}

void Simulator::PortClosed() {
    // The order is that of the transcript: babble total, hang-up, then the port.
    pty_.EndBabbleSession();
    timers_.Clear();
    pty_.DropOutput();
    modem_.PortClosed();
    pty_.Closed();
}

int Simulator::Run() {
    if (!o_.transcript.empty() && !transcript_.Open(o_.transcript)) {
        std::fprintf(stderr, "modemsim: cannot write %s: %s\n", o_.transcript.c_str(),
                     std::strerror(errno));
        return 1;
    }
    if (!pty_.Create()) {
        return 1;
    }
    if (!o_.link.empty() && !pty_.Link(o_.link)) {
        return 1;
    }

    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return 1;
    }
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    std::printf("%s\n", pty_.SlavePath().c_str());
    std::fflush(stdout);

    const auto leaving = [this] { return modem_.ExitRequested(); };
    const auto received = [this](const char* data, size_t n) {
        modem_.Received(data, n);
        return !modem_.ExitRequested() && pty_.IsOpen();
    };
    while (!modem_.ExitRequested()) {
        timers_.RunDue(leaving);
        if (modem_.ExitRequested()) {
            break;
        }
        if (!pty_.IsOpen() && pty_.ClientPresent()) {
            pty_.Opened();
            continue;
        }
        pollfd fds[2] = {{g_signalPipe[0], POLLIN, 0}, {pty_.MasterFd(), POLLIN, 0}};
        if (pty_.WantWrite()) {
            fds[1].events |= POLLOUT;
        }
        // While nobody has the port open the master only reports its hang-up: not watched then.
        const int r = poll(fds, pty_.IsOpen() ? 2 : 1, PollTimeout());
        if (r < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            break;
        }
        if (!pty_.IsOpen()) {
            continue;
        }
        if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            if (pty_.Read(received)) {
                PortClosed();
            }
        }
        if (pty_.IsOpen() && !modem_.ExitRequested() && (fds[1].revents & POLLOUT) != 0) {
            pty_.Write();
        }
        if (pty_.IsOpen() && !modem_.ExitRequested() && (fds[1].revents & POLLHUP) != 0) {
            PortClosed();
        }
    }

    pty_.EndBabbleSession();
    pty_.Close();
    if (!o_.link.empty()) {
        pty_.Unlink(o_.link);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    const int parsed = ParseOptions(argc, argv, options);
    if (parsed != 0) {
        return parsed < 0 ? 0 : parsed;
    }
    return Simulator(std::move(options)).Run();
}
