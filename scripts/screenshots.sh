#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts every window under a virtual X server and saves a picture of each in docs/images/.
set -euo pipefail
cd "$(dirname "$0")/.."
RUFBLITZ_WITH_X=1 scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)" --target rufblitz-screenshots modemsim
mkdir -p docs/images
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96" \
    build/release/tools/screenshots/rufblitz-screenshots docs/images
