# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads Rufblitz's windows as a screen reader does: through the AT-SPI bus with pyatspi.

Import only after the session's environment is in os.environ: pyatspi finds the buses there.
"""

import re
import subprocess
import time

import gi

gi.require_version("Atspi", "2.0")
import pyatspi  # noqa: E402
from gi.repository import Gio, GLib  # noqa: E402

# The states and relations a screen reader goes by.
STATES = {
    pyatspi.STATE_FOCUSABLE: "focusable",
    pyatspi.STATE_FOCUSED: "focused",
    pyatspi.STATE_SHOWING: "showing",
    pyatspi.STATE_ACTIVE: "active",
    pyatspi.STATE_MODAL: "modal",
    pyatspi.STATE_EDITABLE: "editable",
}
RELATIONS = {
    pyatspi.RELATION_LABELLED_BY: "labelled-by",
    pyatspi.RELATION_LABEL_FOR: "label-for",
    pyatspi.RELATION_DESCRIBED_BY: "described-by",
    pyatspi.RELATION_CONTROLLED_BY: "controlled-by",
    pyatspi.RELATION_CONTROLLER_FOR: "controller-for",
}
# What a user types into or picks from: these need a name a person would say.
INPUT_ROLES = {"text", "password text", "combo box", "list", "table", "tree", "tree table",
               "spin button", "slider", "check box", "radio button", "push button",
               "toggle button", "page tab", "entry"}
# Of those, the ones whose label must also be tied to them as "labelled by".
LABELLED_ROLES = {"text", "password text", "combo box", "list", "table", "entry"}
# Of those, the ones that Qt 6.4 cannot tie to a label (its list and table interfaces are
# private): a name is what they can have.
UNLABELLABLE_ROLES = {"list", "table"}


class ReadError(Exception):
    pass


def wait_for(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() >= deadline:
            raise ReadError(f"{what} (waited {timeout} s)")
        time.sleep(0.05)


def short(acc):
    """role "name", for naming a relation's target."""
    try:
        return f'{acc.getRoleName()} "{acc.name}"'
    except Exception:  # an object that vanished meanwhile
        return "(gone)"


class Node:
    """One accessible as read at one moment, with its children."""

    def __init__(self, acc, depth=0):
        self.acc = acc
        self.depth = depth
        self.role = acc.getRoleName()
        self.name = acc.name or ""
        self.description = acc.description or ""
        state = acc.getState()
        self.states = [label for s, label in STATES.items() if state.contains(s)]
        self.relations = {}
        for rel in acc.getRelationSet():
            kind = RELATIONS.get(rel.getRelationType())
            if kind is None:
                continue
            targets = [rel.getTarget(i) for i in range(rel.getNTargets())]
            self.relations.setdefault(kind, []).extend(targets)
        self.text = None
        if self.role in ("text", "password text", "entry"):
            try:
                text = acc.queryText()
                self.text = text.getText(0, text.characterCount)
            except NotImplementedError:
                pass
        self.children = []
        for i in range(acc.childCount):
            child = acc.getChildAtIndex(i)
            if child is not None:
                self.children.append(Node(child, depth + 1))

    def walk(self):
        yield self
        for child in self.children:
            yield from child.walk()

    def find(self, role=None, name=None):
        for n in self.walk():
            if (role is None or n.role == role) and (name is None or n.name == name):
                return n
        return None

    def is_input(self):
        # A closed combo box's list is focusable too, but not showing: it is not met.
        return (self.role in INPUT_ROLES and "focusable" in self.states
                and "showing" in self.states)

    def label_names(self):
        return [t.name for t in self.relations.get("labelled-by", [])]

    def line(self):
        parts = [f'{self.role} "{self.name}"']
        if self.description:
            parts.append(f'description "{self.description}"')
        if self.text is not None:
            parts.append(f'text "{self.text}"')
        if self.states:
            parts.append("[" + " ".join(self.states) + "]")
        for kind, targets in self.relations.items():
            parts.append(kind + ": " + ", ".join(short(t) for t in targets))
        return "  " * self.depth + "  ".join(parts)

    def print_tree(self, out):
        for n in self.walk():
            print(n.line(), file=out)

    def gaps(self):
        """The inputs a screen reader cannot name, as lines for the reading."""
        found = []
        for parent, n in self.walk_with_parents():
            if not n.is_input():
                continue
            # Qt names a combo box on Linux by its value; its label comes by relation only.
            named = bool(n.name) and n.role != "combo box"
            # The line of an editable combo box speaks for the combo box, which has the label;
            # lists and tables Qt 6.4 ties to no label, a name is all they can have.
            needs_label = (n.role in LABELLED_ROLES and n.role not in UNLABELLABLE_ROLES
                           and not (parent is not None and parent.role == "combo box"))
            if not named and not n.label_names():
                found.append(f'no name: {n.role} (value "{n.text or n.name}")')
            elif needs_label and not n.label_names():
                found.append(f'no "labelled by": {n.role} "{n.name}"')
        return found

    def walk_with_parents(self, parent=None):
        yield parent, self
        for child in self.children:
            yield from child.walk_with_parents(self)


class Reader:
    def __init__(self, session):
        self.session = session
        self.app = None
        self.bus = None  # our own connection to the accessibility bus, for actions

    # -- finding things -------------------------------------------------------------------

    def attach(self, pid, timeout=30):
        """Waits until the program `pid` is on the bus with a window showing."""

        def found():
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                try:
                    if app is not None and app.get_process_id() == pid and self.windows(app):
                        return app
                except Exception:
                    continue
            return None

        self.app = wait_for(found, timeout, "the program did not appear on the AT-SPI bus")
        return self.app

    def windows(self, app=None):
        app = app or self.app
        result = []
        for i in range(app.childCount):
            w = app.getChildAtIndex(i)
            if w is not None and w.getState().contains(pyatspi.STATE_SHOWING):
                result.append(w)
        return result

    def active_window(self):
        for w in self.windows():
            if w.getState().contains(pyatspi.STATE_ACTIVE):
                return w
        return None

    def wait_new_window(self, before, timeout=15):
        """The window that shows now and did not before (the active one first)."""

        def new():
            now = [w for w in self.windows() if w not in before]
            now.sort(key=lambda w: not w.getState().contains(pyatspi.STATE_ACTIVE))
            return now[0] if now else None

        return wait_for(new, timeout, "no new window showed")

    def wait_gone(self, window, timeout=15):
        wait_for(lambda: window not in self.windows(), timeout, "the window did not close")

    def focused(self, window):
        for n in Node(window).walk():
            if "focused" in n.states:
                return n
        return None

    # -- acting ---------------------------------------------------------------------------

    def press(self, acc):
        """Invokes the first action of `acc` (a menu item's or a button's press) without
        waiting for its answer: Qt answers only when a modal dialog it opens has closed."""
        action = acc.queryAction()
        if action.nActions < 1:
            raise ReadError(f"{short(acc)} has no action")
        if self.bus is None:
            flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                     | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
            self.bus = Gio.DBusConnection.new_for_address_sync(
                self.session.accessibility_bus, flags, None, None)
        message = Gio.DBusMessage.new_method_call(acc.app.bus_name, acc.path,
                                                  "org.a11y.atspi.Action", "DoAction")
        message.set_body(GLib.Variant("(i)", (0,)))
        message.set_flags(Gio.DBusMessageFlags.NO_REPLY_EXPECTED)
        self.bus.send_message(message, Gio.DBusSendMessageFlags.NONE)
        self.bus.flush_sync(None)

    def keys(self, *keys):
        """Types keys into the window that has the keyboard focus, as a user would."""
        subprocess.run(["xdotool", "key", "--delay", "60", *keys], env=self.session.env,
                       check=True, timeout=20, capture_output=True)

    def focus_window(self, title):
        """Gives the program's X window titled `title` the keyboard focus, as a window manager
        would on a click (the session has none, and focus does not come back by itself)."""
        pattern = "^" + re.escape(title) + "$"
        ids = wait_for(
            lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                                    str(self.app.get_process_id()), "--name", pattern],
                                   env=self.session.env, capture_output=True,
                                   text=True).stdout.split(),
            10, f'no X window "{title}"')
        subprocess.run(["xdotool", "windowfocus", "--sync", ids[0]], env=self.session.env,
                       check=True, timeout=10, capture_output=True)
        wait_for(lambda: (self.active_window() or None) and
                 self.active_window().name == title, 10, f'"{title}" did not become active')


class Recorder:
    """Collects the events a screen reader is told of while it runs (name, text and showing
    changes, focus), for printing what a status change announced."""

    KINDS = ("object:property-change:accessible-name", "object:text-changed:insert",
             "object:state-changed:showing", "object:state-changed:focused")

    def __init__(self):
        self.events = []
        self._context = GLib.MainContext.default()
        for kind in self.KINDS:
            pyatspi.Registry.registerEventListener(self._record, kind)

    def _record(self, event):
        # What is shown or focused is told; what goes away is not spoken.
        if event.type.endswith(("focused", "showing")) and not event.detail1:
            return
        detail = event.any_data if isinstance(event.any_data, str) else ""
        try:
            role = event.source.getRoleName()
            # A notification speaks its name when it shows.
            if role == "notification" and not detail:
                detail = event.source.name
        except Exception:  # gone before we asked
            role = "(gone)"
        self.events.append((event.type, role, detail))

    def pump(self, seconds):
        """Lets the events in for `seconds` (they arrive only while the main context runs)."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            while self._context.iteration(False):
                pass
            time.sleep(0.02)

    def take(self):
        self.pump(0.2)
        events, self.events = self.events, []
        return events

    def announcements(self):
        """What of the recorded events a screen reader may speak without the focus moving:
        new texts and names, and notifications that show."""
        found = []
        for kind, role, detail in self.take():
            if kind.startswith("object:state-changed:showing"):
                if role == "notification":
                    found.append(f"{kind} {role} {detail!r}")
            elif detail:
                found.append(f"{kind} {role} {detail!r}")
        return found

    def close(self):
        for kind in self.KINDS:
            pyatspi.Registry.deregisterEventListener(self._record, kind)
