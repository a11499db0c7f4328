#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The build lists its sources by name. Fails when a C++ file of src/, tests/, bench/ or tools/ is
# named by no CMakeLists.txt of its folder or a folder above it (a file left out of the build, or
# a test that is never built), and when a CMakeLists.txt names a file that is not there.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
status=0

# A CMakeLists.txt without its comments.
listing() {
    sed 's/#.*$//' "$1"
}

while IFS= read -r file; do
    dir=$(dirname "$file")
    named=
    while :; do
        if [[ -f "$dir/CMakeLists.txt" ]]; then
            if [[ "$dir" == . ]]; then
                relative=$file
            else
                relative=${file#"$dir"/}
            fi
            pattern="(^|[[:space:](])$(sed 's/[.]/[.]/g' <<<"$relative")($|[[:space:])])"
            if listing "$dir/CMakeLists.txt" | grep -qE "$pattern"; then
                named=$dir/CMakeLists.txt
                break
            fi
        fi
        [[ "$dir" == . ]] && break
        dir=$(dirname "$dir")
    done
    if [[ -z "$named" ]]; then
        echo "check-sources: $file is named by no CMakeLists.txt of $(dirname "$file") or above" >&2
        status=1
    fi
done < <(find src tests bench tools \( -name '*.cpp' -o -name '*.h' \) | sort)

while IFS= read -r lists; do
    dir=$(dirname "$lists")
    while IFS= read -r name; do
        path=${name//'${RUFBLITZ_ROOT}'/$root}
        path=${path//'${PROJECT_SOURCE_DIR}'/$root}
        path=${path//'${CMAKE_CURRENT_SOURCE_DIR}'/$root/$dir}
        [[ "$path" == *'${'* ]] && continue
        [[ "$path" == /* ]] || path=$dir/$path
        if [[ ! -f "$path" ]]; then
            echo "check-sources: $lists names $name, which is not there" >&2
            status=1
        fi
    done < <(listing "$lists" | grep -oE '[^[:space:]()"]+[.](cpp|h)\b' | sort -u)
done < <(find . -name CMakeLists.txt -not -path './build/*' -not -path './debian/*' \
    -not -path './obj-*' | sed 's#^\./##' | sort)
exit "$status"
