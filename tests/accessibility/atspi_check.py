#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Opens every window of the real Rufblitz in a desktop session of its own and reads it through
the AT-SPI bus, as a screen reader would: each window's tree with roles, names, descriptions,
states and label relations, the inputs a screen reader cannot name, the main window's tab order
and what the status line announced during a call. Exits non-zero when a check fails.

Debian's python3 runs it (pyatspi is a Debian package): scripts/atspi-read.sh for a reading by
hand, the test accessibility_atspi in ctest.
"""

import argparse
import os
import subprocess
import sys
import time

# The source tree is no place for compiled modules (it may not even be writable).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from atspi_session import Session, SessionError  # noqa: E402

# What a screen reader reads for each window: the window's role and name, and for the inputs a
# user reaches (role, what is spoken for it) with the labels it is "labelled by". A combo box is
# spoken by its label (Qt names it by its entry); lists and tables Qt 6.4 ties to no label (None).
EXPECTED = {
    "Hauptfenster": ("frame", "Rufblitz 1.20", [
        ("combo box", "Name", ["Name", "Empfängerangaben"]),
        ("text", "Rufnummer", ["Rufnummer", "Empfängerangaben"]),
        ("text", "Nachricht eingeben", ["Nachricht eingeben", "Empfängerangaben"]),
        ("push button", "Ruf senden", []),
        ("text", "Status", []),
    ]),
    "Senden": ("dialog", "Ruf senden", [
        ("push button", "Rufen abbrechen", []),
        ("text", "Status", []),
    ]),
    "Grundeinstellungen": ("dialog", "Grundeinstellungen", [
        ("combo box", "Com-Port", ["Com-Port"]),
        ("combo box", "Baudrate", ["Baudrate"]),
        ("combo box", "Datenbits", ["Datenbits"]),
        ("combo box", "Parität", ["Parität"]),
        ("combo box", "Stopbits", ["Stopbits"]),
        ("combo box", "Handshake", ["Handshake"]),
        ("text", "Initstring", ["Initstring"]),
        ("text", "Modem-Initialisierung", ["Modem-Initialisierung"]),
        ("text", "SCALL Nr.", ["SCALL Nr."]),
        ("text", "Wahlversuche", ["Wahlversuche"]),
        ("text", "Wahlabstand (s)", ["Wahlabstand (s)"]),
        ("push button", "Anschlüsse...", []),
    ]),
    "Anschlüsse": ("dialog", "Anschlüsse", [
        ("combo box", f"Com{n}", [f"Com{n}"]) for n in range(1, 5)
    ]),
    # Its first button reads "Abbrechen" while the test runs, "Schließen" once it is over.
    "Modem testen": ("dialog", "Modem testen", [
        ("push button", "Hilfe", []),
        ("text", "Modemdialog", []),
    ]),
    "Empfänger": ("dialog", "Empfänger", [
        ("combo box", "Name", ["Name"]),
        ("text", "Rufnummer", ["Rufnummer"]),
        ("text", "Standard-Nachricht", ["Standard-Nachricht"]),
    ]),
    "Empfänger, Ändern": ("dialog", "Empfänger", [
        ("text", "Name", ["Name"]),
        ("text", "Rufnummer", ["Rufnummer"]),
        ("text", "Standard-Nachricht", ["Standard-Nachricht"]),
    ]),
    "Empfänger, Neu": ("dialog", "Empfänger", [
        ("text", "Name", ["Name"]),
        ("text", "Rufnummer", ["Rufnummer"]),
        ("text", "Standard-Nachricht", ["Standard-Nachricht"]),
    ]),
    "Gruppen": ("dialog", "Gruppen", [
        ("list", "Gruppen", None),
        ("text", "Name", ["Name"]),
        ("list", "Mitglieder", None),
    ]),
    "Icon ablegen": ("dialog", "Icon ablegen", [
        ("combo box", "Programm-Gruppe", ["Programm-Gruppe"]),
        ("text", "Hinweis", ["Programm-Gruppe"]),
    ]),
    "Empfänger umbuchen": ("dialog", "Empfänger umbuchen", [
        ("text", "Empfängernr.", ["Empfängernr."]),
        ("password text", "EmpfängerID", ["EmpfängerID"]),
        ("text", "neue PLZ", ["neue PLZ"]),
    ]),
    "Logdatei": ("dialog", "Logdatei", [
        ("table", "Logdatei", None),
        ("text", "gesendete Nachricht", ["gesendete Nachricht"]),
    ]),
    "Modemdialog": ("dialog", "Modemdialog des letzten Rufs", [
        ("text", "Modemdialog", []),
    ]),
    "Über": ("dialog", "Über Rufblitz", [
        ("push button", "Ach so...", []),
        ("image", "Funkrufempfänger", None),
        ("image", "Rufblitz", None),
    ]),
    "Hilfe": ("frame", "Rufblitz-Hilfe", [
        ("text", "Suchen nach", ["Suchen nach:"]),
        ("list", "Themen", None),
    ]),
}
# Inputs whose design has no label, so that nothing can be "labelled by" for them: a name
# suffices (role, name).
UNLABELLED = {("text", "Status"), ("text", "Modemdialog"), ("label", "Thema")}
# The windows being reworked elsewhere: what they read is printed, a difference is no failure yet.
PENDING = set()
# The main window's tab order as a screen reader meets it (role, what is spoken).
MAIN_TAB_ORDER = [("combo box", "Name"), ("text", "Nachricht eingeben"),
                  ("push button", "Ruf senden"), ("text", "Status"), ("text", "Rufnummer")]


class Tour:
    def __init__(self, reader, out, verbose):
        import atspi_reader

        self.r = reader
        self.R = atspi_reader
        self.out = out
        self.verbose = verbose
        self.failures = []
        self.read_windows = []  # (title, Node)

    # -- printing and checking ------------------------------------------------------------

    def say(self, text=""):
        print(text, file=self.out, flush=True)

    def check(self, ok, what, pending=False):
        if not ok:
            if pending:
                self.say("PENDING: " + what)
            else:
                self.failures.append(what)
                self.say("FAILED: " + what)
        return ok

    @staticmethod
    def spoken(node):
        """What a screen reader says for an input: its label for a combo box, else its name."""
        if node.role == "combo box":
            labels = node.label_names()
            return labels[0] if labels else ""
        return node.name

    def read(self, title, window):
        # The window's content settles a moment after it shows (focus, filled lists).
        time.sleep(0.3)
        node = self.R.Node(window)
        self.read_windows.append((title, node))
        self.say(f"== {title}: {node.role} \"{node.name}\"")
        if self.verbose:
            node.print_tree(self.out)
        gaps = [g for g in node.gaps()
                if not any(g == f'no "labelled by": {role} "{name}"' for role, name in UNLABELLED)]
        self.say(f"   inputs without a name or label: {len(gaps)}")
        for gap in gaps:
            self.say("     " + gap)
        self.expect(title, node, gaps)
        self.say()
        return node

    def expect(self, title, node, gaps):
        """Checks the window against EXPECTED."""
        pending = title in PENDING
        role, name, inputs = EXPECTED[title]
        self.check(node.role == role and node.name == name,
                   f'{title}: the window reads as {role} "{name}", not {node.role} "{node.name}"',
                   pending)
        self.check(not gaps, f"{title}: inputs without a name or label: {gaps}", pending)
        met = [n for n in node.walk() if "showing" in n.states]
        for want_role, want, labels in inputs:
            found = [n for n in met if n.role == want_role and self.spoken(n) == want]
            if not self.check(found, f'{title}: no {want_role} "{want}" showing', pending):
                continue
            if labels is not None:
                have = found[0].label_names()
                self.check(all(label in have for label in labels),
                           f'{title}: {want_role} "{want}" is labelled by {have}, not {labels}',
                           pending)
        # Panels drawn around inputs, lines and other decoration are passed over.
        decoration = [n.line().strip() for n in node.walk()
                      if n is not node and n.role == "frame" and "showing" in n.states]
        self.check(not decoration, f"{title}: decoration is showing: {decoration}", pending)

    # -- moving around --------------------------------------------------------------------

    def find(self, window, role, name, showing=True):
        for n in self.R.Node(window).walk():
            if n.role == role and n.name == name and (not showing or "showing" in n.states):
                return n.acc
        raise self.R.ReadError(f'no {role} "{name}" in {self.R.short(window)}')

    def open(self, title, act, close="Escape", then=None):
        """Does `act`, reads the window that shows, runs `then` on it, closes it."""
        before = self.r.windows()
        act()
        try:
            window = self.r.wait_new_window(before)
        except self.R.ReadError as e:
            self.check(False, f"{title}: {e}")
            return None
        self.read(title, window)
        if then is not None:
            then(window)
        if close == "Escape":
            self.r.keys("Escape")
        elif close is not None:
            self.r.press(self.find(window, "push button", close))
        try:
            self.r.wait_gone(window)
        except self.R.ReadError as e:
            self.check(False, f"{title}: {e}")
        return window

    def to_main(self):
        self.r.focus_window(self.main_title)

    def choose_recipient(self, main):
        """Picks the first entry of the recipient list, by its keys: its label's access key
        (a combo box takes no focus through the bus), then Home; the entry chosen is told."""
        self.r.keys("alt+a")
        time.sleep(0.2)
        focused = self.r.focused(main)
        self.check(focused is not None and self.spoken(focused) == "Name",
                   "Alt+A moves the focus to the recipient list")
        recorder = self.R.Recorder()
        self.r.keys("Home")
        recorder.pump(0.5)
        told = recorder.announcements()
        recorder.close()
        focused = self.r.focused(main)
        entry = focused.name if focused is not None else ""
        self.check(bool(entry) and f"object:state-changed:showing notification {entry!r}" in told
                   and focused.description == entry,
                   f"the recipient chosen ({entry!r}) is told and is the list's description: "
                   f"{told}")

    def menu(self, main, item):
        return lambda: self.r.press(self.find(main, "menu item", item, showing=False))

    def button(self, window, caption):
        return lambda: self.r.press(self.find(window, "push button", caption))

    # -- the windows ----------------------------------------------------------------------

    def run(self, pid):
        app = self.r.attach(pid)
        main = self.r.windows()[0]
        self.main_title = main.name
        self.to_main()
        node = self.read("Hauptfenster", main)
        self.check(node.role == "frame" and node.name.startswith("Rufblitz"),
                   f'the main window is a frame named "Rufblitz ...", not {node.role} '
                   f'"{node.name}"')
        self.main_menus(main)
        self.tab_order(main)
        # The call and the icon dialog need a recipient chosen.
        self.choose_recipient(main)
        self.transmission(main)
        self.open("Grundeinstellungen", self.menu(main, "Grundeinstellungen..."),
                  then=self.settings_inner)
        self.open("Empfänger", self.menu(main, "Empfänger..."), then=self.book_modes)
        self.open("Gruppen", self.menu(main, "Gruppen..."))
        self.to_main()
        self.choose_recipient(main)
        self.open("Icon ablegen", self.menu(main, "Icon ablegen..."))
        self.open("Empfänger umbuchen", self.menu(main, "Empfänger umbuchen..."),
                  then=self.password_hidden)
        self.open("Logdatei", self.menu(main, "Logdatei"), then=self.log_inner)
        # "?" is a menu bar of its own in the bar's corner, out of the tree's reach: its menu
        # is opened by keys.
        self.to_main()
        self.open("Über", lambda: self.r.keys("alt+question", "Up", "Return"))
        self.to_main()
        self.open("Hilfe", lambda: self.r.keys("alt+question", "Down", "Return"),
                  close="Schließen")
        self.say(f"{len(self.read_windows)} windows read")
        return app

    def main_menus(self, main):
        node = self.R.Node(main)
        bar = node.find("menu bar")
        self.check(bar is not None, "the main window has a menu bar")
        if bar is None:
            return
        for name in ("Ende", "Bearbeiten", "Optionen", "?"):
            item = next((c for c in bar.children if c.name == name), None)
            if not self.check(item is not None, f'the menu bar holds "{name}"'):
                continue
            popups = [c for c in item.children if c.role == "popup menu"]
            if name != "Ende":
                self.check(popups and all(i.name for i in popups[0].children
                                          if i.role == "menu item"),
                           f'the menu "{name}" lists its items by name')
        # An open menu shows its items where the bar's tree holds them.
        self.r.keys("alt+o")
        time.sleep(0.5)
        opened = self.R.Node(main).find("menu item", "Optionen")
        popup = opened.find("popup menu") if opened else None
        showing = [i.name for i in popup.children if "showing" in i.states] if popup else []
        self.say("   open menu Optionen: " + ", ".join(showing))
        self.check("Grundeinstellungen..." in showing,
                   "the open Optionen menu shows its items in the tree")
        self.r.keys("Escape", "Escape")
        time.sleep(0.3)
        # "?" too, at the right end of the bar.
        self.r.keys("alt+question")
        time.sleep(0.5)
        opened = self.R.Node(main).find("menu item", "?")
        popup = opened.find("popup menu") if opened else None
        showing = [i.name for i in popup.children if "showing" in i.states] if popup else []
        self.say('   open menu "?": ' + ", ".join(showing))
        self.check(showing == ["Suchen", "Inhalt", "", "Über"],
                   f'the open "?" menu shows its items in the tree, not {showing}')
        self.r.keys("Escape", "Escape")
        time.sleep(0.3)

    def tab_order(self, main):
        """Tab from the first element round to it again; each stop as a screen reader meets it."""
        self.say("   tab order of the main window:")
        stops = []
        spoken = []
        for _ in range(12):
            focused = self.r.focused(main)
            if focused is None:
                break
            key = (focused.role, focused.acc.path)
            if stops and key == stops[0]:
                break
            stops.append(key)
            spoken.append((focused.role, self.spoken(focused)))
            labels = focused.label_names()
            value = f' value "{focused.text}"' if focused.text else ""
            self.say(f'     {focused.role} "{focused.name}"{value}'
                     + (f" labelled by {labels}" if labels else ""))
            self.r.keys("Tab")
            time.sleep(0.25)
        self.check(spoken == MAIN_TAB_ORDER,
                   f"the main window's tab order reads {spoken}, not {MAIN_TAB_ORDER}")
        self.say()

    def transmission(self, main):
        recorder = self.R.Recorder()
        window = None
        before = self.r.windows()
        # From the send button, as a user sends: the focus comes back there with the outcome.
        send = self.find(main, "push button", "Ruf senden")
        send.queryComponent().grabFocus()
        time.sleep(0.2)
        self.r.press(send)
        try:
            window = self.r.wait_new_window(before)
        except self.R.ReadError as e:
            self.check(False, f"Senden: {e}")
            recorder.close()
            return
        self.read("Senden", window)
        # The demo call to the modem simulator ends by itself within seconds.
        deadline = time.monotonic() + 90
        while window in self.r.windows() and time.monotonic() < deadline:
            recorder.pump(0.2)
        self.check(window not in self.r.windows(), "the demo call ended")
        # The main window tells the outcome once it is active again (a window manager would
        # activate it; the session has none).
        self.to_main()
        recorder.pump(1.0)
        events = recorder.announcements()
        recorder.close()
        self.say("   what the call told a screen reader (new texts and names, notifications):")
        for line in events:
            self.say("     " + line)
        texts = [n.text for n in self.R.Node(main).walk() if n.role == "text" and n.text]
        self.say(f"   the main window's texts after the call: {texts}")
        notified = [line.split("notification ", 1)[1] for line in events
                    if line.startswith("object:state-changed:showing notification ")]
        self.check("'Funkruf wurde angenommen'" in notified and "Funkruf wurde angenommen" in texts,
                   f"the main window's status bar announced the outcome, not {notified}")
        # Each step of the call, told by the transmission window.
        for step in ("Modem wird initialisiert", "Eingabe abwarten", "Verbindungsabbau"):
            self.check(repr(step) in notified, f"Senden: the step {step!r} was not announced")
        self.say()

    def settings_inner(self, window):
        self.open("Anschlüsse", self.button(window, "Anschlüsse..."))
        self.open("Modem testen", self.button(window, "Modem testen"))

    def book_modes(self, window):
        # A recipient chosen in the book's list (it has the focus), then each editing mode;
        # Esc abandons an edit and leaves the window open.
        self.r.keys("Down")
        time.sleep(0.3)
        for mode, caption in (("Ändern", "Ändern"), ("Neu", "Neu")):
            self.r.press(self.find(window, "push button", caption))
            time.sleep(0.5)
            self.read(f"Empfänger, {mode}", window)
            self.r.keys("Escape")
            time.sleep(0.3)

    def password_hidden(self, window):
        # The pager's password travels to the modem only: the bus must not read it out.
        field = next((n for n in self.R.Node(window).walk() if n.role == "password text"),
                     None)
        if not self.check(field is not None, "the re-registration window has a password field"):
            return
        field.acc.queryComponent().grabFocus()
        time.sleep(0.2)
        self.check("focused" in self.R.Node(field.acc).states, "the password field takes the focus")
        self.r.keys("4", "7", "1", "1")
        time.sleep(0.3)
        text = field.acc.queryText()
        typed = text.characterCount
        shown = text.getText(0, typed)
        self.check(typed == 4, f"four characters typed into the password field, not {typed}")
        # The message names no more than the length: the text may be the password itself.
        self.check("4711" not in shown and "4711" not in field.acc.name,
                   f"the bus reads the password field's {len(shown)} characters out")

    def log_inner(self, window):
        self.open("Modemdialog", self.button(window, "Modemdialog..."))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--binary", required=True, help="the rufblitz executable")
    parser.add_argument("--modemsim", required=True, help="the modemsim executable")
    parser.add_argument("--source-dir", required=True, help="the source tree (for scripts/)")
    parser.add_argument("--brief", action="store_true", help="no trees, only the findings")
    parser.add_argument("--keep", action="store_true", help="keep the session's folder")
    args = parser.parse_args()

    started = time.monotonic()
    try:
        with Session(args.binary, args.modemsim, args.source_dir, keep=args.keep) as session:
            os.environ.update(session.env)
            import atspi_reader

            program = session.program()
            tour = Tour(atspi_reader.Reader(session), sys.stdout, not args.brief)
            from gi.repository import GLib
            try:
                tour.run(program.pid)
            except (atspi_reader.ReadError, SessionError, GLib.GError) as e:
                # A bus error too: it mostly means the program left the bus, and its status
                # and standard error below tell why.
                tour.check(False, str(e))
                try:
                    program.wait(timeout=2)
                except subprocess.TimeoutExpired:
                    pass
            if program.poll() is not None:
                tour.check(False, f"the program ended with status {program.returncode}")
            errors = session.log_text("rufblitz").strip()
            if errors:
                print("the program's standard error:\n" + errors)
            if args.keep:
                print("session folder: " + session.dir)
    except SessionError as e:
        print("FAILED: " + str(e))
        return 1
    print(f"read in {time.monotonic() - started:.1f} s")
    if tour.failures:
        print(f"{len(tour.failures)} checks failed:")
        for f in tour.failures:
            print("  " + f)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
