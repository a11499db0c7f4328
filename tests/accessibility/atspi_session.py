# SPDX-License-Identifier: GPL-3.0-or-later
"""A desktop session of its own for reading Rufblitz through the accessibility bus.

An X server on a free display, a private session bus with the AT-SPI bus on it, the modem
simulator on a pseudo-terminal, and the real program on a demo program directory, as a user's
desktop would run it with a screen reader. Everything runs below this process, which takes in
any process that its children leave behind (a child subreaper), so that closing the session
ends all of them, whatever bus daemon forked what.
"""

import ctypes
import os
import shutil
import signal
import subprocess
import tempfile
import time

PR_SET_CHILD_SUBREAPER = 36


class SessionError(Exception):
    pass


def _become_subreaper():
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise SessionError("prctl(PR_SET_CHILD_SUBREAPER) failed: "
                           + os.strerror(ctypes.get_errno()))


def _children_of(pid):
    """The processes whose parent is `pid`, from /proc."""
    kids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as f:
                stat = f.read()
        except OSError:
            continue
        # The command name may hold blanks and parentheses: the fields follow the last ")".
        fields = stat[stat.rfind(b")") + 2:].split()
        if int(fields[1]) == pid:
            kids.append(int(entry))
    return kids


def _descendants():
    found, todo = [], [os.getpid()]
    while todo:
        for kid in _children_of(todo.pop()):
            found.append(kid)
            todo.append(kid)
    return found


def _reap():
    """Collects every child that has ended; returns how many still run."""
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return 0
        if pid == 0:
            return len(_children_of(os.getpid()))


def _wait_until(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.05)
    raise SessionError(f"{what} (waited {timeout} s)")


class Session:
    """Use as a context manager; program() starts Rufblitz within the session."""

    def __init__(self, binary, modemsim, source_dir, keep=False):
        self.binary = binary
        self.modemsim = modemsim
        self.source_dir = source_dir
        self.keep = keep
        self.dir = None
        self.env = None
        self.home = None
        self.procs = []
        self.log_files = []
        self.accessibility_bus = None

    # -- starting -------------------------------------------------------------------------

    def __enter__(self):
        _become_subreaper()
        self.dir = tempfile.mkdtemp(prefix="rufblitz-atspi-")
        os.chmod(self.dir, 0o700)
        for sub in ("runtime", "home", "demo"):
            os.mkdir(os.path.join(self.dir, sub), 0o700)
        self.home = os.path.join(self.dir, "demo")
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("DBUS_", "AT_SPI", "QT_", "WAYLAND", "XDG_"))}
        env.update({
            "HOME": os.path.join(self.dir, "home"),
            "XDG_RUNTIME_DIR": os.path.join(self.dir, "runtime"),
            "XDG_CONFIG_HOME": os.path.join(self.dir, "home", ".config"),
            "XDG_DATA_HOME": os.path.join(self.dir, "home", ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.dir, "home", ".cache"),
            # No dconf writes into a home that is not the session's.
            "GSETTINGS_BACKEND": "memory",
            "LANG": "C.UTF-8",
        })
        env.pop("DISPLAY", None)
        self.env = env
        try:
            self._start_x()
            self._start_session_bus()
            self._start_accessibility_bus()
            self._start_modem()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _log(self, name):
        f = open(os.path.join(self.dir, name + ".log"), "w+b")
        self.log_files.append((name, f))
        return f

    def _spawn(self, name, argv, **kw):
        proc = subprocess.Popen(argv, env=self.env, stdin=subprocess.DEVNULL,
                                stdout=kw.pop("stdout", self._log(name)),
                                stderr=subprocess.STDOUT, **kw)
        self.procs.append((name, proc))
        return proc

    def _start_x(self):
        if shutil.which("Xvfb") is None:
            raise SessionError("Xvfb is missing (scripts/setup.sh installs xvfb)")
        read_end, write_end = os.pipe()
        # -displayfd: the server picks a free display and writes its number when it accepts
        # clients, so parallel sessions never meet.
        self._spawn("xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                             "1280x800x24", "-dpi", "96", "-nolisten", "tcp"],
                    pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        os.set_blocking(read_end, False)
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            try:
                chunk = os.read(read_end, 16)
            except BlockingIOError:
                time.sleep(0.02)
                continue
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip().isdigit():
            raise SessionError("Xvfb gave no display number:\n" + self.log_text("xvfb"))
        self.env["DISPLAY"] = ":" + number.decode().strip()

    def _start_session_bus(self):
        proc = self._spawn("dbus-session", ["dbus-daemon", "--session", "--nofork",
                                            "--nopidfile", "--print-address=1"],
                           stdout=subprocess.PIPE)
        line = proc.stdout.readline().decode().strip()
        if not line:
            raise SessionError("the session bus did not start:\n" + self.log_text("dbus-session"))
        self.env["DBUS_SESSION_BUS_ADDRESS"] = line

    def _start_accessibility_bus(self):
        # The bus launcher is started by the session bus on the first question for it, as on a
        # desktop. Asked before the program starts, so that Qt finds the bus registered.
        address = subprocess.run(
            ["dbus-send", "--session", "--print-reply=literal", "--reply-timeout=20000",
             "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
            env=self.env, capture_output=True, text=True, timeout=30)
        if address.returncode != 0 or "unix:" not in address.stdout:
            raise SessionError("the accessibility bus did not start: " + address.stderr)
        self.accessibility_bus = address.stdout.strip()
        # What a screen reader says when it starts: Qt exports its tree from then on.
        subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
             "string:ScreenReaderEnabled", "variant:boolean:true"],
            env=self.env, capture_output=True, timeout=30, check=True)

    def _start_modem(self):
        subprocess.run([os.path.join(self.source_dir, "scripts", "demo-setup.sh"), self.home],
                       env=self.env, check=True, capture_output=True, timeout=30)
        link = os.path.join(self.home, "modem")
        # A modem takes a moment for each reply, as a real one does: a step as short as an
        # instant reply would be over before a screen reader has asked what it was told (the
        # hang-up is the last thing the transmission window says before it closes).
        self._spawn("modemsim", [self.modemsim, "--link", link, "--reply-delay", "400",
                                 "--transcript", os.path.join(self.home, "modemsim.jsonl")])
        _wait_until(lambda: os.path.exists(link), 10, "the modem simulator made no link")

    def program(self, args=()):
        """Starts Rufblitz in the session (the main window without arguments)."""
        env = dict(self.env)
        env.update({"RUFBLITZ_HOME": self.home, "QT_QPA_PLATFORM": "xcb",
                    "QT_ACCESSIBILITY": "1"})
        if "ASAN_OPTIONS" in env:
            # libxkbcommon-x11 hands strndup atom names that end without a NUL, which the
            # strict string check takes for an overflow before the program's own code runs.
            env["ASAN_OPTIONS"] += ":strict_string_checks=0"
        proc = subprocess.Popen([self.binary, *args], env=env, stdin=subprocess.DEVNULL,
                                stdout=self._log("rufblitz.out"), stderr=self._log("rufblitz"))
        self.procs.append(("rufblitz", proc))
        return proc

    def log_text(self, name):
        for n, f in self.log_files:
            if n == name:
                f.flush()
                f.seek(0)
                return f.read().decode(errors="replace")
        return ""

    # -- ending ---------------------------------------------------------------------------

    def __exit__(self, *exc):
        # The program first (it may still talk to the buses), then the rest in reverse order.
        for name, proc in reversed(self.procs):
            if proc.poll() is None:
                proc.terminate()
        for name, proc in reversed(self.procs):
            try:
                proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        # Whatever the bus daemons started (the bus launcher, the registry, their own bus)
        # came to us when its parent ended.
        for sig in (signal.SIGTERM, signal.SIGKILL):
            left = _descendants()
            for pid in left:
                try:
                    os.kill(pid, sig)
                except ProcessLookupError:
                    pass
            deadline = time.monotonic() + 5
            while _reap() and time.monotonic() < deadline:
                time.sleep(0.05)
            if not _descendants():
                break
        for _, f in self.log_files:
            f.close()
        if self.dir and not self.keep:
            shutil.rmtree(self.dir, ignore_errors=True)
        return False
