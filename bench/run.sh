#!/usr/bin/env bash
# Runs every benchmark of a build and prints the figures the goals are stated in.
#
#   bench/run.sh [BUILD_DIR] [BENCHMARK_ARGS...]
#
# BUILD_DIR defaults to build; configure it with -DCMAKE_BUILD_TYPE=Release for figures worth
# comparing. Each benchmark runs BENCH_REPETITIONS times (default 5), the repetitions of all
# benchmarks of an executable interleaved in random order, so that a change in the machine's
# load spreads over both sides of a ratio; the tables show the aggregates and the summary takes
# the medians. BENCHMARK_ARGS go to each Google Benchmark executable after these defaults and
# override them, for example --benchmark_repetitions=1 or --benchmark_filter=GetRegisterData.
# Each executable prints its own table and writes BUILD_DIR/bench/<name>.json; the summary
# (also kept as BUILD_DIR/bench/summary.md) works every ratio out from those files, so each
# figure compares runs of the same invocation. MODBUS_TRANSACTIONS (default 20000) sets the
# length of the Modbus RTU pair's run.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=build
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
    build=$1
    shift
fi
if [ ! -d "$build" ] && [ -d "$here/../$build" ]; then
    build=$here/../$build
fi
build=$(cd "$build" && pwd)
bin=$build/bin
out=$build/bench
mkdir -p "$out"

for name in bench_lists bench_exchange bench_contention; do
    if [ ! -x "$bin/$name" ]; then
        echo "run.sh: $bin/$name is missing; build the benchmarks first" \
             "(cmake --build $build --target $name)" >&2
        exit 1
    fi
done

build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
if [ "$build_type" != "Release" ]; then
    echo "run.sh: note: $build is a '${build_type:-unset}' build; figures are meant for Release" >&2
fi

for name in bench_lists bench_exchange bench_contention; do
    echo "== $name"
    "$bin/$name" --benchmark_out="$out/$name.json" --benchmark_out_format=json \
        --benchmark_repetitions="${BENCH_REPETITIONS:-5}" \
        --benchmark_enable_random_interleaving=true \
        --benchmark_display_aggregates_only=true "$@"
    echo
done

rm -f "$out/modbus_peer.json"
if [ -x "$bin/modbus_peer" ]; then
    echo "== modbus_peer"
    "$bin/modbus_peer" "${MODBUS_TRANSACTIONS:-20000}" --json "$out/modbus_peer.json"
    echo
else
    echo "== modbus_peer not built (needs libmodbus-dev)"
fi

{
    echo "## Summary"
    echo
    cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
    version=$([ -n "$compiler" ] && "$compiler" --version 2>/dev/null | head -n 1 || true)
    echo "Machine: $(nproc) CPUs, ${cpu:-unknown CPU}; compiler: ${version:-$compiler};" \
         "build type: ${build_type:-unset}."
    echo
    # BENCH_SUMMARY=awk takes the awk path even where python3 exists.
    if [ "${BENCH_SUMMARY:-}" != awk ] && command -v python3 >/dev/null 2>&1; then
        python3 "$here/summary.py" "$out" "$here/ratios.txt"
    else
        echo "(summary by awk, without python3: the figures only)"
        echo
        files=()
        for name in bench_lists bench_exchange bench_contention; do
            [ -f "$out/$name.json" ] && files+=("$out/$name.json")
        done
        awk -v ratios="$here/ratios.txt" -f "$here/summary.awk" "${files[@]}"
        if [ -f "$out/modbus_peer.json" ]; then
            echo
            echo "Modbus RTU pair:"
            sed -n "s/^ *\"\([a-z_]*\)\": /  \1 /p" "$out/modbus_peer.json" | tr -d ,
        fi
    fi
} | tee "$out/summary.md"
