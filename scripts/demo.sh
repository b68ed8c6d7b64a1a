#!/bin/sh
# The demo: the reference host against the built-in PLC simulator, bounded in time.
set -eu
build="${1:-build}"
host="$build/bin/cpmlink-host"
if [ ! -x "$host" ]; then
    echo "demo: $host is missing; build it with 'make'" >&2
    exit 1
fi
exec "$host" --simulate --seconds 10 watch DM100:4 IR10.03 HR5 TC5 TCF5
