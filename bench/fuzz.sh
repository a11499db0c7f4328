#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the fuzz targets of tests/fuzz longer than scripts/fuzz.sh does, one after the other so
# that their speeds can be compared, and prints per target the inputs run, the inputs a second
# and the failing inputs found (a crash, broken invariant, sanitizer report, leak or hang; a run
# stops at its first one, whose input is kept under build/fuzz/artifacts/).
#
#   bench/fuzz.sh            60 seconds a target
#   bench/fuzz.sh 300        300 seconds a target
#   bench/fuzz.sh -runs=N    N inputs a target
#
# Each run starts from the seed corpus alone, so that figures of different runs compare.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${RUFBLITZ_FUZZ_BUILD:-$root/build/fuzz}
targets=(profile recipients log replies snppsession)

case "${1:-60}" in
    -runs=*[!0-9]* | -runs=)
        echo "usage: bench/fuzz.sh [seconds | -runs=N]" >&2
        exit 2
        ;;
    -runs=*)
        limit=("$1" -max_total_time=86400)
        ;;
    *[!0-9]* | 0)
        echo "usage: bench/fuzz.sh [seconds | -runs=N]" >&2
        exit 2
        ;;
    *)
        limit=(-max_total_time="${1:-60}")
        ;;
esac

RUFBLITZ_FUZZ_BUILD=$build scripts/fuzz.sh --build-only

source "$root/scripts/fuzzenv.sh"
fuzz_environment

failed=0
for t in "${targets[@]}"; do
    corpus=$build/bench-corpus/$t
    fuzz_prepare "$t" "$corpus"
    rm -f "$build/artifacts/bench-$t-"*
    log=$build/logs/bench-$t.log
    status=0
    started=$(date +%s%N)
    "$build/fuzz_$t" "${limit[@]}" -timeout=10 -error_exitcode=77 -timeout_exitcode=70 \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/bench-$t-" "${fuzz_options[@]}" \
        "$corpus" >"$log" 2>&1 || status=$?
    elapsed_ms=$((($(date +%s%N) - started) / 1000000))
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    execs=${execs:-0}
    # libFuzzer's own rate is in whole seconds; the wall clock of the run is finer.
    speed=$((execs * 1000 / (elapsed_ms > 0 ? elapsed_ms : 1)))
    crashes=$(find "$build/artifacts" -maxdepth 1 -name "bench-$t-*" | wc -l)
    if ((status != 0 && crashes == 0)); then
        crashes=1  # failed without leaving an input behind; the log tells why
    fi
    if ((crashes > 0)); then
        failed=1
        echo "fuzz_$t: failing input found, log $log" >&2
    fi
    echo "fuzz_${t}_execs=$execs"
    echo "fuzz_${t}_execs_per_sec=$speed"
    echo "fuzz_${t}_crashes=$crashes"
done
exit "$failed"
