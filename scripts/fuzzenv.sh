# SPDX-License-Identifier: GPL-3.0-or-later
# What scripts/fuzz.sh and bench/fuzz.sh share (sourced, with $root the project and $build the
# fuzz build directory set): the scratch directory and sanitizer settings of a run, and the seeds
# and options of each target.

# The targets write their files into a scratch directory (removed on exit); tmpfs keeps the
# flushes of the atomic writes cheap.
fuzz_environment() {
    if [[ -d /dev/shm && -w /dev/shm ]]; then
        scratch=$(mktemp -d /dev/shm/rufblitz-fuzz.XXXXXX)
    else
        mkdir -p "$build/tmp"
        scratch=$(mktemp -d "$build/tmp/rufblitz-fuzz.XXXXXX")
    fi
    trap 'rm -rf "$scratch"' EXIT

    export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:allocator_may_return_null=0
    export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export TMPDIR=$scratch
    mkdir -p "$build/logs" "$build/artifacts"
}

# fuzz_prepare TARGET CORPUS: a fresh copy of the target's seeds in CORPUS (libFuzzer adds what
# it finds to the first corpus directory, which must not be the one in the source tree), and in
# the array fuzz_options the target's own options.
fuzz_prepare() {
    local target=$1 corpus=$2
    rm -rf "$corpus"
    mkdir -p "$corpus"
    cp "$root/tests/fuzz/corpus/$target/"* "$corpus/"
    fuzz_options=()
    if [[ $target == replies ]]; then
        fuzz_options+=(-max_len=200000)
    fi
    if [[ -f $root/tests/fuzz/$target.dict ]]; then
        fuzz_options+=(-dict="$root/tests/fuzz/$target.dict")
    fi
}
