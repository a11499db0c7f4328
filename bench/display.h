// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A real X server for the benchmarks, and an X client that sees windows appear on it.

#include <sys/types.h>

#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <optional>
#include <set>

struct xcb_connection_t;

namespace rufblitz::bench {

// The display in DISPLAY, or else an Xvfb of our own on a free display number, stopped again
// when this object goes.
class XServer {
  public:
    XServer() = default;
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool Start();
    QString Display() const { return display_; }
    bool OwnServer() const { return pid_ > 0; }
    QString Problem() const { return problem_; }

  private:
    QString display_;
    QString problem_;
    pid_t pid_ = -1;
    QTemporaryDir dir_;
};

struct MappedWindow {
    uint32_t window = 0;
    double atMs = 0;  // MonotonicMs() when the map reached us
    QString title;    // as it was when mapped
};

// Watches the root window for top-level windows being mapped. Open it before starting the
// program to watch, so that no map is missed.
class WindowWatch {
  public:
    WindowWatch() = default;
    ~WindowWatch();
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    bool Open(const QString& display);
    // The first top-level window of `pid` mapped from now on (or already mapped but not yet
    // reported), as it is seen; nothing when none shows within `timeoutMs`.
    std::optional<MappedWindow> WaitForMapped(pid_t pid, int timeoutMs);
    bool IsViewable(uint32_t window);
    QString Title(uint32_t window);

  private:
    std::optional<MappedWindow> Consider(uint32_t window, double atMs, pid_t pid);
    std::optional<uint32_t> WindowPid(uint32_t window);
    uint32_t Atom(const char* name);

    xcb_connection_t* c_ = nullptr;
    uint32_t root_ = 0;
    uint32_t netWmPid_ = 0;
    uint32_t netWmName_ = 0;
    uint32_t utf8String_ = 0;
    std::set<uint32_t> seen_;
};

}  // namespace rufblitz::bench
