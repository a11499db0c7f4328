#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets of tests/fuzz with clang (in build/fuzz) and runs each for a fixed
# number of inputs, starting from its seed corpus. Fails on a crash, a broken invariant, a
# sanitizer report, a leak or a hang.
#
#   scripts/fuzz.sh               build and run (RUFBLITZ_FUZZ_RUNS inputs a target, default 10000)
#   scripts/fuzz.sh --build-only  just build (bench/fuzz.sh uses this)
#
# Environment: RUFBLITZ_FUZZ_RUNS, RUFBLITZ_FUZZ_SEED (default 1, so that runs repeat),
# RUFBLITZ_FUZZ_BUILD (default build/fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${RUFBLITZ_FUZZ_BUILD:-$root/build/fuzz}
runs=${RUFBLITZ_FUZZ_RUNS:-10000}
seed=${RUFBLITZ_FUZZ_SEED:-1}
targets=(profile recipients log replies snppsession)

if ! command -v clang++ >/dev/null; then
    echo "fuzz: clang++ is missing (scripts/setup.sh installs it)" >&2
    exit 1
fi
cmake -S "$root/tests/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
if [[ "${1:-}" == "--build-only" ]]; then
    exit 0
fi

source "$root/scripts/fuzzenv.sh"
fuzz_environment

# Each target starts from a fresh copy of its seeds and runs in the background.
pids=()
for t in "${targets[@]}"; do
    corpus=$build/corpus/$t
    fuzz_prepare "$t" "$corpus"
    rm -f "$build/artifacts/$t-"*
    "$build/fuzz_$t" -runs="$runs" -seed="$seed" -timeout=10 -max_total_time=240 \
        -error_exitcode=77 -timeout_exitcode=70 -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$t-" "${fuzz_options[@]}" "$corpus" \
        >"$build/logs/$t.log" 2>&1 &
    pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
    t=${targets[$i]}
    status=0
    wait "${pids[$i]}" || status=$?
    log=$build/logs/$t.log
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    if ((status == 0)) && ! grep -q -E 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' "$log"; then
        echo "fuzz_$t: ok, ${execs:-?} inputs, ${speed:-?}/s"
    else
        failed=1
        echo "fuzz_$t: FAILED (exit $status), log $log" >&2
        grep -E -A12 'invariant violated|ERROR: |runtime error:' "$log" | head -40 >&2 || true
        for input in "$build/artifacts/$t-"*; do
            if [[ -e $input ]]; then
                echo "  reproduce: $build/fuzz_$t $input" >&2
            fi
        done
    fi
done
exit "$failed"
