#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs clang-tidy 14 with the repository's .clang-tidy over the C++ files of src/ and
# tools/modemsim, or of the folders and files given, in parallel, on the compile commands of the
# release build; fails on any finding. A finding in a header is shown once, however many files
# include it; with folders given, only their own headers are looked at.
#
#   scripts/check-tidy.sh                 src/ and tools/modemsim
#   scripts/check-tidy.sh src/dialogs     one folder (or several, or single .cpp files)
#
# Environment: RUFBLITZ_TIDY_BUILD, the configured build (default build/release); the headers
# moc writes are made there first.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${RUFBLITZ_TIDY_BUILD:-$root/build/release}
tidy=$(command -v clang-tidy-14 || true)
if [[ -z "$tidy" ]]; then
    echo "check-tidy: clang-tidy-14 is missing (scripts/setup.sh installs it)" >&2
    exit 1
fi
if [[ ! -f "$build/compile_commands.json" ]]; then
    echo "check-tidy: $build/compile_commands.json is missing: configure the build first" \
        "(cmake -S . -B build/release)" >&2
    exit 1
fi

places=("$@")
if ((${#places[@]} == 0)); then
    places=(src tools/modemsim)
    header_filter=
else
    # The given folders' own headers, not those of the layers they include.
    folders=()
    for place in "${places[@]}"; do
        [[ -e "$place" ]] || { echo "check-tidy: $place does not exist" >&2; exit 1; }
        [[ -d "$place" ]] && folders+=("${place%/}") || folders+=("$(dirname "$place")")
    done
    header_filter="(^|/)($(printf '%s|' "${folders[@]}" | sed 's/[.]/[.]/g; s/|$//'))/[^/]+[.]h$"
fi

# The largest first, so that no long file is left to run alone at the end.
mapfile -t files < <(find "${places[@]}" -name '*.cpp' -printf '%s %p\n' | sort -rn |
    cut -d' ' -f2- | awk '!seen[$0]++')
if ((${#files[@]} == 0)); then
    echo "check-tidy: no C++ files in ${places[*]}" >&2
    exit 1
fi

# The sources include what moc makes of their headers: have it made for their targets.
mapfile -t autogen < <(for file in "${files[@]}"; do
    grep -F -B1 "\"file\": \"$root/$file\"" "$build/compile_commands.json" |
        sed -n 's#.* -I[^ ]*/\([^/ ]*_autogen\)/include .*#\1#p'
done | sort -u)
if ((${#autogen[@]})); then
    cmake --build "$build" --target "${autogen[@]}" >/dev/null
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
args=(-p "$build" --quiet)
[[ -n "$header_filter" ]] && args+=("--header-filter=$header_filter")
started=$(date +%s)
printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -I{} sh -c '
    out=$1 file=$2 tidy=$3
    shift 3
    "$tidy" "$@" "$file" >"$out/$(printf %s "$file" | tr / _).log" 2>&1 || echo "$file" >>"$out/failed"
' sh "$out" {} "$tidy" "${args[@]}"
elapsed=$(($(date +%s) - started))

# Each finding once: a header's finding comes from every file that includes it, under paths that
# may run through the build folder.
findings=0
declare -A seen=()
keep=0
while IFS= read -r line; do
    if [[ "$line" =~ ^(/[^:]+):([0-9]+:[0-9]+:\ (warning|error):.*)$ ]]; then
        where=$(realpath -m --relative-to="$root" "${BASH_REMATCH[1]}")
        key="$where:${BASH_REMATCH[2]}"
        if [[ -n "${seen[$key]:-}" ]]; then
            keep=0
            continue
        fi
        seen[$key]=1
        keep=1
        findings=$((findings + 1))
        echo "$key"
    elif ((keep)) && [[ "$line" =~ ^(/[^:]+)(:[0-9]+:[0-9]+:\ note:.*)$ ]]; then
        echo "$(realpath -m --relative-to="$root" "${BASH_REMATCH[1]}")${BASH_REMATCH[2]}"
    elif ((keep)) && [[ ! "$line" =~ ^[0-9]+\ warnings?\ (and\ [0-9]+\ errors?\ )?generated ]] &&
        [[ ! "$line" =~ ^(Suppressed|Use\ -header-filter|Error\ while\ processing) ]]; then
        echo "$line"
    fi
done < <(cat "$out"/*.log)

failed=0
if [[ -f "$out/failed" ]]; then
    failed=$(wc -l <"$out/failed")
    while IFS= read -r file; do
        echo "check-tidy: clang-tidy failed on $file" >&2
        ((findings > 0)) || tail -n 20 "$out/$(printf %s "$file" | tr / _).log" >&2
    done <"$out/failed"
fi
if ((findings > 0 || failed > 0)); then
    echo "check-tidy: $findings finding(s) in ${#files[@]} files of ${places[*]}" \
        "(${elapsed} s)" >&2
    exit 1
fi
echo "check-tidy: ${#files[@]} files of ${places[*]}, no findings (${elapsed} s)"
