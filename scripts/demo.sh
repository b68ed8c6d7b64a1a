#!/bin/sh
# shellcheck disable=SC2086 # $emu and $line are lists of words, split on purpose
# The demo: the reference host against the built-in PLC simulator on a pseudo-terminal paced at
# 19200 bit/s. A word and a bit are written, read back with one-shot reads, then a handful of
# variables of several areas are watched live for eight seconds. Ends within 30 seconds.
# EMULATOR, when set, runs both tools under it (EMULATOR=qemu-arm for a build-armhf).
set -eu
build="${1:-build}"
emu="${EMULATOR:-}"
host="$build/bin/cpmlink-host"
sim="$build/bin/cpmlink-sim"
for tool in "$host" "$sim"; do
    if [ ! -x "$tool" ]; then
        echo "demo: $tool is missing; build it with 'make'" >&2
        exit 1
    fi
done

out=$(mktemp)
trap 'kill "$simpid" 2>/dev/null || true; rm -f "$out"' EXIT INT TERM
$emu "$sim" --pty --pace --baud 19200 --seconds 28 >"$out" &
simpid=$!
pty=""
for _ in $(seq 50); do
    pty=$(sed -n 's/^PTY //p' "$out")
    [ -n "$pty" ] && break
    sleep 0.1
done
[ -n "$pty" ] || { echo "demo: the simulator did not start" >&2; exit 1; }

line="--port $pty --baud 19200"
echo "== write a word and a bit"
$emu "$host" $line write DM100=1234 IR10.03=1
echo "== read them back (one-shot reads)"
$emu "$host" $line read DM100 IR10.03
echo "== watch DM0 (counting), DM100, IR10.03, HR5, TC0 (running timer, BCD), TCF0"
$emu "$host" $line --seconds 8 watch DM0 DM100:2 IR0.00 IR10.03 HR5 TC0 TCF0
