#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# The least a page costs, as a script: the program's five modem commands with its pauses and
# nothing else, as minimal_sender.cpp sends them (Initstring=ATDP, the network's number 01681:
# 1 s after the reset, PAUSERUF seconds after the dial, 2 s after the log-in and the message).
#   minimal_sender.py DEVICE NUMBER MESSAGE PAUSERUF
# Exit status 0 when every command was answered with OK, 1 otherwise.
import os
import select
import sys
import termios
import time

FAILURES = ("NO CARRIER", "ERROR", "NO DIALTONE", "BUSY", "NO ANSWER")


def exchange(fd, command, limit):
    os.write(fd, command.encode("latin-1"))
    seen = ""
    end = time.monotonic() + limit
    while True:
        upper = seen.upper()
        if "OK" in upper:
            return True
        if any(f in upper for f in FAILURES):
            return False
        left = end - time.monotonic()
        if left <= 0:
            return False
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            data = os.read(fd, 256)
            if not data:
                return False
            seen += data.decode("latin-1")


def main():
    device, number, message, pause = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])
    fd = os.open(device, os.O_RDWR | os.O_NOCTTY)
    attrs = termios.tcgetattr(fd)
    attrs[0] = 0  # iflag: raw
    attrs[1] = 0  # oflag
    attrs[2] = termios.CS8 | termios.CREAD | termios.CLOCAL
    attrs[3] = 0  # lflag
    attrs[4] = attrs[5] = termios.B2400
    termios.tcsetattr(fd, termios.TCSANOW, attrs)
    steps = [("ATZ\r", 5, 1.0), ("ATDP01681" + number + ";\r", 90, pause), ("ATDT#;\r", 20, 2.0),
             ("ATDT" + message + "#;\r", 30, 2.0), ("ATH0\r", 20, 0.0)]
    for command, limit, after in steps:
        if not exchange(fd, command, limit):
            return 1
        time.sleep(after)
    termios.tcdrain(fd)
    os.close(fd)
    return 0


if __name__ == "__main__":
    sys.exit(main())
