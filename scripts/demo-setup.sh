#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Prepares the demo program directory DIR for ./run: a settings file whose COM2 is the modem
# simulator's link DIR/modem, with short pauses, and a recipient book with a few samples. An
# existing book is kept (the user may have changed it); the settings are rewritten only when
# their COM2 line does not point at this directory's simulator.
set -euo pipefail

dir=${1:?usage: demo-setup.sh DIR}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
link="$dir/modem"
ini="$dir/Rufblitz.INI"
book="$dir/EMPFANG.RBX"

# The program's files are Windows-1252 with CR LF; printf counts bytes in the C locale.
export LC_ALL=C

if ! grep -qxF "COM2=$link"$'\r' "$ini" 2>/dev/null; then
    printf '[Modem]\r\nPort=2\r\nPauseRuf=3\r\nPauseUmb=3\r\n[Ports]\r\nCOM2=%s\r\n' "$link" >"$ini"
fi

# One 60-byte slot: name 30, number 7, message 15, slot number 6, CR LF.
slot() {
    printf '%-30s%-7s%-15s%-6s\r\n' "$2" "$3" "$4" "$1"
}
if [[ ! -s "$book" ]]; then
    {
        slot 1 "Meier" "1234567" "112"
        slot 2 $'M\xfcller' "2345678" "0815"
        slot 3 "Schmidt" "3456789" "(030) 4711"
        slot 4 "Anna Schulz" "4567890" "U 12-34"
    } >"$book.tmp"
    mv "$book.tmp" "$book"
fi
