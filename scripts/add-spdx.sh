#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Gives every C++, CMake, shell and Python source file that lacks it the licence line, as its
# first line, or after a #! line and a Python coding line. Run once from the top of the
# checkout, then switch scripts/check-spdx.sh on.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/spdx-files.sh

while read -r mark file; do
    head -n 3 "$file" | grep -qF "$spdx_line" && continue
    keep=0
    head -n 1 "$file" | grep -q '^#!' && keep=1
    sed -n "$((keep + 1))p" "$file" | grep -qE '^#.*coding[:=]' && keep=$((keep + 1))
    {
        head -n "$keep" "$file"
        echo "$mark $spdx_line"
        tail -n +"$((keep + 1))" "$file"
    } >"$file.spdx-new"
    chmod --reference="$file" "$file.spdx-new"
    mv "$file.spdx-new" "$file"
    echo "add-spdx: $file"
done < <(spdx_files)
