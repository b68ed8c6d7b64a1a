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
# figure compares runs of the same invocation.
#
# Then the programs that run the host loop against cpmlink-sim on a pseudo-terminal (they need
# the tools of the build: BUILD_DIR/bin/cpmlink-sim and BUILD_DIR/lib/libcpmlink.so.1):
# paced_cycle, the read cycle of a 200-variable screen on a line paced at 19200 bit/s
# (PACED_CYCLES cycles per configuration, default 20, in PACED_ROUNDS interleaved rounds,
# default 4), and the side-by-side pair, modbus_peer and hostlink_peer in alternation for
# PEER_ROUNDS rounds (default 3) of PEER_TRANSACTIONS transactions each (default 10000;
# MODBUS_TRANSACTIONS is taken when PEER_TRANSACTIONS is not set), each round into
# BUILD_DIR/bench/<name>-<round>.json; the summary takes the medians. Last, dead_unit:
# cpmlink-host watching three units on two paced simulators at once, all answering and one dead,
# for DEAD_UNIT_SECONDS (default 120) in DEAD_UNIT_ROUNDS rounds (default 1).
# `make bench` runs this with sh, which may be dash: bash is needed for what follows.
if [ -z "${BASH_VERSION:-}" ]; then
    exec bash "$0" "$@"
fi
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

load_start=$(cut -d ' ' -f 1-3 /proc/loadavg)
started=$(date -u +%Y-%m-%dT%H:%M:%SZ)
# The machine may be shared: its 1-minute load average every 5 s for the length of the run.
: > "$out/load.txt"
(while :; do cut -d ' ' -f 1 /proc/loadavg >> "$out/load.txt"; sleep 5; done) &
sampler=$!
trap 'kill "$sampler" 2>/dev/null || true' EXIT
for name in bench_lists bench_exchange bench_contention; do
    echo "== $name"
    "$bin/$name" --benchmark_out="$out/$name.json" --benchmark_out_format=json \
        --benchmark_repetitions="${BENCH_REPETITIONS:-5}" \
        --benchmark_enable_random_interleaving=true \
        --benchmark_display_aggregates_only=true "$@"
    echo
done

# A program that fails leaves its figures out of the summary and run.sh's exit status at 1.
failed=0
sim_ok=1
for need in "$bin/cpmlink-sim" "$build/lib/libcpmlink.so.1"; do
    if [ ! -e "$need" ]; then
        echo "== $need is missing (build with CPMLINK_BUILD_TOOLS=ON):" \
             "paced_cycle and hostlink_peer are not run"
        sim_ok=0
    fi
done

# Runs one program under a heading, its figures into the file after --json; one that fails is
# said and counted, and the rest still run.
run_program() {
    local heading=$1 name=$2 json=$3
    shift 3
    echo "== $heading"
    "$bin/$name" "$@" --json "$json" || { echo "$name: failed (exit $?)"; failed=1; }
    echo
}

rm -f "$out/paced_cycle.json"
if [ "$sim_ok" = 1 ] && [ -x "$bin/paced_cycle" ]; then
    run_program paced_cycle paced_cycle "$out/paced_cycle.json" \
        --cycles "${PACED_CYCLES:-20}" --rounds "${PACED_ROUNDS:-4}"
fi

# The pair side by side: libmodbus's, then ours, round after round.
rm -f "$out"/modbus_peer*.json "$out"/hostlink_peer*.json
transactions=${PEER_TRANSACTIONS:-${MODBUS_TRANSACTIONS:-10000}}
[ -x "$bin/modbus_peer" ] || echo "== modbus_peer not built (needs libmodbus-dev)"
for round in $(seq 1 "${PEER_ROUNDS:-3}"); do
    if [ -x "$bin/modbus_peer" ]; then
        run_program "modbus_peer, round $round" modbus_peer "$out/modbus_peer-$round.json" \
            "$transactions"
    fi
    if [ "$sim_ok" = 1 ] && [ -x "$bin/hostlink_peer" ]; then
        run_program "hostlink_peer, round $round" hostlink_peer \
            "$out/hostlink_peer-$round.json" "$transactions"
    fi
done
rm -f "$out/dead_unit.json"
if [ "$sim_ok" = 1 ] && [ -x "$bin/dead_unit" ]; then
    run_program dead_unit dead_unit "$out/dead_unit.json" \
        --seconds "${DEAD_UNIT_SECONDS:-120}" --rounds "${DEAD_UNIT_ROUNDS:-1}"
fi
load_end=$(cut -d ' ' -f 1-3 /proc/loadavg)
kill "$sampler" 2>/dev/null || true
trap - EXIT
load_seen=$(sort -n "$out/load.txt" | awk '{ v[NR] = $1 } END {
    if (NR) printf "%s / %s / %s (least / median / most of %d samples)", v[1], v[int((NR + 1) / 2)], v[NR], NR }')

{
    echo "## Summary"
    echo
    cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
    version=$([ -n "$compiler" ] && "$compiler" --version 2>/dev/null | head -n 1 || true)
    echo "Machine: $(nproc) CPUs, ${cpu:-unknown CPU}; compiler: ${version:-$compiler};" \
         "build type: ${build_type:-unset}."
    echo "Load average (1, 5, 15 min): $load_start when run.sh started, $load_end when the" \
         "last program ended; started $started, ended $(date -u +%Y-%m-%dT%H:%M:%SZ)."
    echo "1-minute load average every 5 s during the run: ${load_seen:-not sampled}."
    echo
    # BENCH_SUMMARY=awk takes the awk path even where python3 exists.
    if [ "${BENCH_SUMMARY:-}" != awk ] && command -v python3 >/dev/null 2>&1; then
        python3 "$here/summary.py" "$out" "$here/ratios.txt"
    else
        echo "(summary by awk, without python3: the figures only)"
        echo
        files=()
        for name in bench_lists bench_exchange bench_contention paced_cycle dead_unit; do
            [ -f "$out/$name.json" ] && files+=("$out/$name.json")
        done
        for f in "$out"/modbus_peer-*.json "$out"/hostlink_peer-*.json; do
            [ -f "$f" ] && files+=("$f")
        done
        awk -v ratios="$here/ratios.txt" -f "$here/summary.awk" "${files[@]}"
    fi
} | tee "$out/summary.md"
exit "$failed"
