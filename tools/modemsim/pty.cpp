// SPDX-License-Identifier: GPL-3.0-or-later
#include "pty.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace modemsim {

namespace {

constexpr size_t kBabbleChunk = 8192;

}  // namespace

Pty::~Pty() {
    Close();
}

void Pty::Close() {
    if (master_ >= 0) {
        close(master_);
        master_ = -1;
    }
}

bool Pty::Create() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        std::fprintf(stderr, "modemsim: no pseudo-terminal: %s\n", std::strerror(errno));
        return false;
    }
    const char* name = ptsname(master_);
    if (name == nullptr) {
        std::fprintf(stderr, "modemsim: ptsname: %s\n", std::strerror(errno));
        return false;
    }
    slavePath_ = name;

    // Opening and closing the slave once also puts the master into the hung-up state, so the
    // first client's open looks like every later one.
    const int fd = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        termios t{};
        if (tcgetattr(fd, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(fd, TCSANOW, &t);
        }
        close(fd);
    }
    return true;
}

void Pty::Renew() {
    const int old = master_;
    master_ = -1;
    if (!Create()) {
        master_ = old;
        return;
    }
    close(old);
    transcript_.Log("\"kind\":\"port\",\"state\":\"renewed\"");
    if (!link_.empty()) {
        Link(link_);
    }
}

bool Pty::Link(const std::string& path) {
    link_ = path;
    const std::string tmp = path + ".tmp." + std::to_string(getpid());
    unlink(tmp.c_str());
    if (symlink(slavePath_.c_str(), tmp.c_str()) != 0 || rename(tmp.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "modemsim: cannot link %s: %s\n", path.c_str(), std::strerror(errno));
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

void Pty::Unlink(const std::string& path) {
    // Remove the link only if it is still ours; a later simulator may have taken the name.
    char target[4096];
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string_view(target, static_cast<size_t>(n)) == slavePath_) {
        unlink(path.c_str());
    }
}

bool Pty::ClientPresent() const {
    // While nobody has the slave open the master reports a hang-up; anything else means a client.
    pollfd m{master_, POLLIN, 0};
    return poll(&m, 1, 0) >= 0 && ((m.revents & POLLIN) != 0 || (m.revents & POLLHUP) == 0);
}

void Pty::Opened() {
    open_ = true;
    transcript_.Log("\"kind\":\"port\",\"state\":\"opened\"");
}

void Pty::Closed() {
    open_ = false;
    transcript_.Log("\"kind\":\"port\",\"state\":\"closed\"");
    FlushSlaveInput();
}

void Pty::FlushSlaveInput() {
    // The terminal keeps what the last client did not read; a new client must not see the old
    // call's replies, just as a real port starts empty.
    const int fd = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == EBUSY) {
        // A client that was killed left the terminal exclusive (TIOCEXCL): a real port forgets
        // that at its last close, a pseudo-terminal not while we hold its master. Only root could
        // open it again, so the next client gets a fresh terminal behind the same link.
        Renew();
        return;
    }
    if (fd < 0) {
        return;
    }
    tcflush(fd, TCIFLUSH);
    close(fd);
}

bool Pty::Read(const std::function<bool(const char*, size_t)>& received) {
    char buf[4096];
    for (;;) {
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) {
            if (!received(buf, static_cast<size_t>(n))) {
                return false;
            }
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // EIO: the last client has closed the slave. Anything else (EAGAIN) means drained.
        return n < 0 && errno == EIO;
    }
}

void Pty::Send(const std::string& bytes, const char* what) {
    if (!open_ || bytes.empty()) {
        return;
    }
    if (what == nullptr) {
        transcript_.Log("\"kind\":\"tx\",\"data\":" + JsonString(bytes));
    } else if (std::strcmp(what, "flood") == 0) {
        transcript_.Log("\"kind\":\"tx\",\"bytes\":" + std::to_string(bytes.size()) +
                        ",\"what\":\"flood\"");
    } else {
        transcript_.Log("\"kind\":\"tx\",\"data\":" + JsonString(bytes) + ",\"what\":\"" + what +
                        "\"");
    }
    out_ += bytes;
    Write();
}

bool Pty::WantWrite() const {
    return outPos_ < out_.size() || (babbling_ && clock_.NowMs() >= nextBabble_);
}

void Pty::Write() {
    while (outPos_ < out_.size()) {
        const ssize_t n = write(master_, out_.data() + outPos_, out_.size() - outPos_);
        if (n > 0) {
            outPos_ += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
    out_.clear();
    outPos_ = 0;
    if (babbling_ && clock_.NowMs() >= nextBabble_) {
        static const std::string chunk(kBabbleChunk, '~');
        const ssize_t n = write(master_, chunk.data(), chunk.size());
        if (n > 0) {
            babbleBytes_ += static_cast<uint64_t>(n);
        }
        // One piece per millisecond at most: a full terminal must not keep the loop spinning.
        nextBabble_ = clock_.NowMs() + 1;
    }
}

void Pty::DropOutput() {
    out_.clear();
    outPos_ = 0;
}

void Pty::StartBabble() {
    babbling_ = true;
    nextBabble_ = clock_.NowMs();
}

void Pty::EndBabbleSession() {
    // Babble is logged as one total per client instead of one line per piece.
    if (babbling_ && babbleBytes_ > 0) {
        transcript_.Log("\"kind\":\"tx\",\"bytes\":" + std::to_string(babbleBytes_) +
                        ",\"what\":\"babble\"");
    }
    babbleBytes_ = 0;
}

int64_t Pty::MsUntilBabble() const {
    if (!open_ || !babbling_ || outPos_ != out_.size()) {
        return -1;
    }
    return std::max<int64_t>(0, nextBabble_ - clock_.NowMs());
}

}  // namespace modemsim
