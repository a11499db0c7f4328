#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Reads every window of Rufblitz as a screen reader does, through the AT-SPI bus, in a desktop
# session of its own (Xvfb, session bus, accessibility bus, the modem simulator): each window's
# tree with roles, names, descriptions, states and label relations, the inputs without a name,
# the main window's tab order. --brief leaves the trees out. The ctest accessibility_atspi runs
# the same reading.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >&2
if [[ ! -f build/release/CMakeCache.txt ]]; then
    cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
fi
cmake --build build/release -j "$(nproc)" --target rufblitz modemsim >&2
# Debian's python3: pyatspi is a Debian package, not one of another interpreter's.
exec /usr/bin/python3 tests/accessibility/atspi_check.py --binary build/release/rufblitz \
    --modemsim build/release/tools/modemsim/modemsim --source-dir . "$@"
