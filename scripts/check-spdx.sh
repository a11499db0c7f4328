#!/usr/bin/env bash
# Fails when a C++, CMake, shell or Python source file of the repository lacks the licence line
# "SPDX-License-Identifier: GPL-3.0-or-later" in its first three lines (after a #! line and a
# Python coding line, which must stay first). scripts/add-spdx.sh adds the line where it is
# missing.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/spdx-files.sh
missing=0
while read -r _ file; do
    if ! head -n 3 "$file" | grep -qF "$spdx_line"; then
        echo "check-spdx: $file lacks \"$spdx_line\" at its head" >&2
        missing=$((missing + 1))
    fi
done < <(spdx_files)
if ((missing > 0)); then
    echo "check-spdx: $missing file(s) without the licence line; scripts/add-spdx.sh adds it" >&2
    exit 1
fi
