// SPDX-License-Identifier: GPL-3.0-or-later
#include "display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "outside.h"

namespace rufblitz::bench {

namespace {

// The fd on which Xvfb writes its display number once it accepts clients.
constexpr int DisplayFd = 9;

// xcb allocates replies, errors and events with malloc and leaves them to the caller, hence free()
// and not delete.
template <typename T>
struct FreeDeleter {
    void operator()(T* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter<T>>;

}  // namespace

XServer::~XServer() {
    // A display taken from DISPLAY leaves pid_ at -1, so a server we did not start is never
    // signalled.
    if (pid_ > 0) {
        Stop(pid_);
    }
}

bool XServer::Start() {
    if (const char* display = std::getenv("DISPLAY"); display != nullptr && *display != '\0') {
        display_ = QString::fromLocal8Bit(display);
        return true;
    }
    if (!dir_.isValid()) {
        problem_ = QStringLiteral("no temporary directory");
        return false;
    }
    int fds[2];
    // Close-on-exec keeps the pipe's own descriptors out of Xvfb. The dup2 action below gives it a
    // copy as DisplayFd, and such a copy does not carry the flag.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        problem_ = QStringLiteral("no pipe");
        return false;
    }
    const QByteArray log = QFile::encodeName(dir_.filePath(QStringLiteral("xvfb.log")));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, log.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, fds[1], DisplayFd);
    const std::string fdText = std::to_string(DisplayFd);
    const char* argv[] = {"Xvfb",         "-displayfd", fdText.c_str(), "-screen", "0",
                          "1280x1024x24", "-nolisten",  "tcp",          nullptr};
    pid_t pid = -1;
    const int rc =
        posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Our write end has to go, or read() below would see no end of file when Xvfb exits without
    // giving a number.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        problem_ = QStringLiteral(
                       "Xvfb cannot be started (install xvfb, e.g. RUFBLITZ_WITH_X=1 "
                       "scripts/setup.sh): %1")
                       .arg(QString::fromLocal8Bit(strerror(rc)));
        return false;
    }
    pid_ = pid;

    QByteArray number;
    const double end = MonotonicMs() + 20000;
    // The number may come in pieces, so collect up to the newline. The 20 seconds cover the whole
    // loop, each poll getting what is left of them. Without any output the conversion below fails;
    // "99\n" becomes ":99".
    while (!number.endsWith('\n')) {
        pollfd p{fds[0], POLLIN, 0};
        const int left = int(end - MonotonicMs());
        if (left <= 0 || poll(&p, 1, left) <= 0) {
            break;
        }
        char buf[32];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) {
            break;
        }
        number.append(buf, n);
    }
    close(fds[0]);
    bool ok = false;
    const int n = number.trimmed().toInt(&ok);
    if (!ok) {
        problem_ = QStringLiteral("Xvfb gave no display number: %1")
                       .arg(ReadText(dir_.filePath(QStringLiteral("xvfb.log"))).trimmed());
        Stop(pid_);
        // Stop has reaped the process, so the destructor must not signal this pid again; it may
        // belong to another process by then.
        pid_ = -1;
        return false;
    }
    display_ = QStringLiteral(":%1").arg(n);
    return true;
}

WindowWatch::~WindowWatch() {
    if (c_ != nullptr) {
        xcb_disconnect(c_);
    }
}

bool WindowWatch::Open(const QString& display) {
    int screenNumber = 0;
    // xcb_connect returns an object even on failure, so the error is asked for separately and the
    // destructor disconnects either way. For ":0.1" screenNumber becomes 1.
    c_ = xcb_connect(QFile::encodeName(display).constData(), &screenNumber);
    if (xcb_connection_has_error(c_)) {
        return false;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
    for (int i = 0; i < screenNumber && it.rem > 0; ++i) {
        xcb_screen_next(&it);
    }
    if (it.rem == 0) {
        return false;
    }
    root_ = it.data->root;
    netWmPid_ = Atom("_NET_WM_PID");
    netWmName_ = Atom("_NET_WM_NAME");
    utf8String_ = Atom("UTF8_STRING");
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    Reply<xcb_generic_error_t> error(xcb_request_check(
        c_, xcb_change_window_attributes_checked(c_, root_, XCB_CW_EVENT_MASK, &mask)));
    // The checked request is a round trip: from here on no map on the root is missed.
    return error == nullptr && netWmPid_ != 0;
}

uint32_t WindowWatch::Atom(const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : 0;
}

std::optional<uint32_t> WindowWatch::WindowPid(uint32_t window) {
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, netWmPid_, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    // A window without the property still yields a reply, but an empty one with format 0, so both
    // format and length are checked before four bytes are read.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) {
        return std::nullopt;
    }
    return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
}

// Prefers the UTF-8 title and falls back to WM_NAME, read as Latin-1. The 256 counts 4-byte units,
// so at most 1024 bytes are fetched.
QString WindowWatch::Title(uint32_t window) {
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, netWmName_, utf8String_, 0, 256), nullptr));
    if (reply && xcb_get_property_value_length(reply.get()) > 0) {
        return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                 xcb_get_property_value_length(reply.get()));
    }
    reply.reset(xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 256), nullptr));
    if (reply && xcb_get_property_value_length(reply.get()) > 0) {
        return QString::fromLatin1(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                   xcb_get_property_value_length(reply.get()));
    }
    return {};
}

bool WindowWatch::IsViewable(uint32_t window) {
    Reply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr));
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The same window can arrive from the creation check, from the root's events and from its own.
// Inserting it before asking for the pid lets the first arrival decide, for foreign windows too. A
// missing pid property compares unequal and rejects the window.
std::optional<MappedWindow> WindowWatch::Consider(uint32_t window, double atMs, pid_t pid) {
    if (!seen_.insert(window).second) {
        return std::nullopt;
    }
    // The property is set before the window is mapped, so it is there when we ask.
    if (WindowPid(window) != uint32_t(pid)) {
        return std::nullopt;
    }
    return MappedWindow{window, atMs, Title(window)};
}

// Each round empties the event queue before looking at the clock, so even a timeout of 0 handles
// events that have already arrived.
std::optional<MappedWindow> WindowWatch::WaitForMapped(pid_t pid, int timeoutMs) {
    const double end = MonotonicMs() + timeoutMs;
    for (;;) {
        while (xcb_generic_event_t* raw = xcb_poll_for_event(c_)) {
            Reply<xcb_generic_event_t> event(raw);
            const double now = MonotonicMs();
            // The top bit marks events sent by another client and is masked off. An error from the
            // unchecked request below arrives as type 0 and ends in the default branch.
            switch (event->response_type & 0x7f) {
                case XCB_CREATE_NOTIFY: {
                    // A window manager maps a frame of its own on the root and the window inside
                    // it, so follow each new top-level window itself as well.
                    const auto* e = reinterpret_cast<xcb_create_notify_event_t*>(raw);
                    if (e->override_redirect || e->parent != root_) {
                        break;
                    }
                    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                    // This request is only buffered; the round trip in IsViewable sends it first.
                    // A map is therefore caught either by that query or by a later event.
                    xcb_change_window_attributes(c_, e->window, XCB_CW_EVENT_MASK, &mask);
                    // It may have been mapped before the selection took effect.
                    if (IsViewable(e->window)) {
                        if (auto found = Consider(e->window, MonotonicMs(), pid)) {
                            return found;
                        }
                    }
                    break;
                }
                case XCB_MAP_NOTIFY: {
                    const auto* e = reinterpret_cast<xcb_map_notify_event_t*>(raw);
                    // Menus and tool tips are no windows of their own.
                    if (e->override_redirect) {
                        break;
                    }
                    if (auto found = Consider(e->window, now, pid)) {
                        return found;
                    }
                    break;
                }
                case XCB_DESTROY_NOTIFY:
                    // The server hands out the ids of a client that left to the next one.
                    seen_.erase(reinterpret_cast<xcb_destroy_notify_event_t*>(raw)->window);
                    break;
                default:
                    break;
            }
        }
        // xcb_poll_for_event returns null for an empty queue and for a broken connection alike.
        if (xcb_connection_has_error(c_)) {
            return std::nullopt;
        }
        const int left = int(end - MonotonicMs());
        if (left <= 0) {
            return std::nullopt;
        }
        pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
        poll(&p, 1, std::min(left, 100));
    }
}

}  // namespace rufblitz::bench
