#!/bin/sh
# Builds the fuzz targets when needed and runs each for SECONDS seconds, one after another.
# Usage: fuzz/run.sh SECONDS [BUILD_DIR]   (BUILD_DIR defaults to build-fuzz beside fuzz/)
#
# Each target starts from its committed seeds (fuzz/corpus/<target>/, copied into
# BUILD_DIR/corpus-work/<target>/, where new inputs accumulate) and from the crashers kept in
# tests/fuzz_regress/seeds/<target>/. Crashing inputs land in BUILD_DIR/fuzz-artifacts/<target>/,
# the full output in BUILD_DIR/fuzz-logs/<target>.log. The last lines give every target's
# executions and crashes; the exit status is non-zero when any target crashed.
set -eu

usage="usage: fuzz/run.sh SECONDS [BUILD_DIR]"
[ $# -ge 1 ] || { echo "$usage" >&2; exit 2; }
seconds=$1
case $seconds in
'' | *[!0-9]*) echo "$usage" >&2; exit 2 ;;
esac

root=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$root/build-fuzz}
case $build in
/*) ;;
*) build=$(pwd)/$build ;;
esac

targets="fuzz_codec fuzz_replies fuzz_host_calls fuzz_read_lists"

if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
        -DCPMLINK_BUILD_FUZZ=ON -DCPMLINK_BUILD_TOOLS=OFF -DCPMLINK_BUILD_BENCH=OFF \
        -DCPMLINK_BUILD_TESTS=OFF -DCPMLINK_SANITIZE=address,undefined
fi
# shellcheck disable=SC2086 # one word per target
cmake --build "$build" --target $targets

# A small quarantine keeps the freed driver objects' memory warm: about twice the executions,
# and a use after free within one input is still caught.
ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=8:malloc_context_size=8}
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
export ASAN_OPTIONS UBSAN_OPTIONS

mkdir -p "$build/fuzz-logs"
summary=""
total_execs=0
total_crashes=0
for t in $targets; do
    work=$build/corpus-work/$t
    artifacts=$build/fuzz-artifacts/$t
    log=$build/fuzz-logs/$t.log
    mkdir -p "$work"
    rm -rf "$artifacts"
    mkdir -p "$artifacts"
    cp "$root/fuzz/corpus/$t/"* "$work/"
    kept=""
    if [ -d "$root/tests/fuzz_regress/seeds/$t" ]; then
        kept=$root/tests/fuzz_regress/seeds/$t
    fi
    echo "== $t: $seconds s" >&2
    status=0
    # New inputs go to the first directory only; the kept crashers are read, never written.
    # Slow inputs are picked less often, so the short runs spend their time on many inputs.
    # A fixed seed (FUZZ_SEED, 0 for a random one) makes a run repeat the same inputs.
    "$build/fuzz/$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
        -seed="${FUZZ_SEED:-1}" \
        -print_final_stats=1 -entropic_scale_per_exec_time=1 \
        -artifact_prefix="$artifacts/" "$work" ${kept:+"$kept"} >"$log" 2>&1 || status=$?
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    execs=${execs:-0}
    crashes=$(find "$artifacts" -type f \( -name 'crash-*' -o -name 'leak-*' -o \
        -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
    if [ "$status" -ne 0 ] && [ "$crashes" -eq 0 ]; then
        crashes=1 # it stopped without leaving an input: count the run itself
    fi
    if [ "$crashes" -ne 0 ]; then
        echo "---- $t failed (exit $status); the end of $log:" >&2
        tail -n 40 "$log" >&2
        find "$artifacts" -type f >&2
    fi
    summary="$summary$t: $execs execs, $crashes crashes
"
    total_execs=$((total_execs + execs))
    total_crashes=$((total_crashes + crashes))
done

printf '%s' "$summary"
echo "total: $total_execs execs, $total_crashes crashes"
[ "$total_crashes" -eq 0 ]
