// SPDX-License-Identifier: GPL-3.0-or-later
// The least a page costs: the program's five modem commands with its pauses and nothing else,
// as for settings with Initstring=ATDP and the network's number 01681: 1 s after the reset,
// PAUSERUF seconds after the dial, 2 s after the log-in and after the message.
//   minimal_sender DEVICE NUMBER MESSAGE PAUSERUF
// Exit status 0 when every command was answered with OK, 1 otherwise.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

double NowS() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void Pause(double seconds) {
    timespec ts{};
    ts.tv_sec = time_t(seconds);
    ts.tv_nsec = long((seconds - double(ts.tv_sec)) * 1e9);
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

std::string Upper(std::string s) {
    for (char& c : s) {
        c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

// Writes `command` and reads until the modem says OK (true) or something else it can end a
// command with, or `limitSeconds` pass (false).
bool Exchange(int fd, const std::string& command, int limitSeconds) {
    for (size_t done = 0; done < command.size();) {
        const ssize_t n = write(fd, command.data() + done, command.size() - done);
        if (n < 0 && errno != EINTR) {
            return false;
        }
        done += size_t(std::max<ssize_t>(n, 0));
    }
    static const char* const failures[] = {"NO CARRIER", "ERROR", "NO DIALTONE", "BUSY",
                                           "NO ANSWER"};
    std::string seen;
    const double end = NowS() + limitSeconds;
    for (;;) {
        const std::string upper = Upper(seen);
        if (upper.find("OK") != std::string::npos) {
            return true;
        }
        for (const char* f : failures) {
            if (upper.find(f) != std::string::npos) {
                return false;
            }
        }
        const double left = end - NowS();
        if (left <= 0) {
            return false;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, int(left * 1000) + 1) < 0 && errno != EINTR) {
            return false;
        }
        char buf[256];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            seen.append(buf, size_t(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            return false;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("usage: minimal_sender DEVICE NUMBER MESSAGE PAUSERUF\n", stderr);
        return 2;
    }
    const std::string number = argv[2];
    const std::string message = argv[3];
    const double pauseRuf = std::atof(argv[4]);

    const int fd = open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::perror("minimal_sender: open");
        return 1;
    }
    // 2400 baud, 8 data bits, no parity, 1 stop bit, no handshake: the program's defaults.
    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        std::perror("minimal_sender: tcgetattr");
        return 1;
    }
    cfmakeraw(&t);
    cfsetispeed(&t, B2400);
    cfsetospeed(&t, B2400);
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
        std::perror("minimal_sender: tcsetattr");
        return 1;
    }

    struct Step {
        std::string command;
        int limitSeconds;
        double pauseAfter;
    };
    const Step steps[] = {
        {"ATZ\r", 5, 1},     {"ATDP01681" + number + ";\r", 90, pauseRuf},
        {"ATDT#;\r", 20, 2}, {"ATDT" + message + "#;\r", 30, 2},
        {"ATH0\r", 20, 0},
    };
    for (const Step& step : steps) {
        if (!Exchange(fd, step.command, step.limitSeconds)) {
            std::fputs("minimal_sender: the modem did not answer OK\n", stderr);
            close(fd);
            return 1;
        }
        Pause(step.pauseAfter);
    }
    close(fd);
    return 0;
}
