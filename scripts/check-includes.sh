#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Each folder of src/ may include only itself and the folders before it in this order; an include
# that runs the other way ties a lower layer to a higher one. Folders of the same rank stand side
# by side and include nothing of each other: the gateway knows no dialog, and no dialog the
# gateway.
set -euo pipefail
cd "$(dirname "$0")/.."
layers=(platform storage common transmission "dialogs gateway" shell)

rank() {
    local i folder
    for i in "${!layers[@]}"; do
        for folder in ${layers[$i]}; do
            [[ $folder == "$1" ]] && { echo "$i"; return; }
        done
    done
    echo -1
}

status=0
for file in $(find src -name "*.h" -o -name "*.cpp" | sort); do
    folder=${file#src/}
    folder=${folder%%/*}
    own=$(rank "$folder")
    if ((own < 0)); then
        echo "$file: folder $folder is not one of: ${layers[*]}" >&2
        status=1
        continue
    fi
    while IFS=: read -r line target; do
        [[ $target == */* ]] || continue
        other=$(rank "${target%%/*}")
        ((other < 0)) && continue
        if ((other > own)); then
            echo "$file:$line: includes $target from a later folder" >&2
            status=1
        elif ((other == own)) && [[ ${target%%/*} != "$folder" ]]; then
            echo "$file:$line: includes $target from a folder beside its own" >&2
            status=1
        fi
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
        sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/')
done
exit "$status"
