#!/bin/sh
# Checks an installed cpmlink the way a user of the package meets it: installs a build into a
# temporary prefix, checks the installed files, builds examples/minimal-host against the
# installed library twice (CMake find_package, and pkg-config with a plain compiler line) and
# runs each build for three seconds against the installed cpmlink-sim on a pseudo-terminal; then
# the installed cpmlink-host reads through the installed driver and simulator.
#
#   scripts/check-install.sh [BUILD_DIR]      (default: build)
#
# A cross build (make test-armhf, say) is checked the same way with its own toolchain: the
# example is built with the build's toolchain file, compiler and pkg-config, and every program
# runs under the build's emulator (qemu-arm). The installed host's own start of the simulator is
# left out there: the emulator runs one program and does not follow it into another.
#
# Needs only what a build needs (cmake, a C++ compiler, pkg-config, Qt 5 development files); no
# network. Exits 0 when every check passed. The temporary prefix and the simulators it started
# are removed whatever happens.
set -u

build="${1:-build}"
src=$(cd "$(dirname "$0")/.." && pwd)
cxx="${CXX:-g++}"

if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "check-install: $build is not a configured build directory (run 'make' first)" >&2
    exit 2
fi
build=$(cd "$build" && pwd)

# cached NAME: a value from the build's CMake cache ("" when it is not there).
cached() {
    sed -n "s|^$1:[A-Z]*=||p" "$build/CMakeCache.txt" | head -n 1
}
toolchain=$(cached CMAKE_TOOLCHAIN_FILE)
emu=""
pkgconfig=pkg-config
if [ -n "$toolchain" ]; then
    case $toolchain in
    /*) ;;
    *) toolchain="$src/$toolchain" ;;
    esac
    cxx=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake |
        head -n 1)
    pkgconfig=$(cached PKG_CONFIG_EXECUTABLE)
    emu=$(cached CPMLINK_QEMU)
    case $emu in *-NOTFOUND) emu="" ;; esac
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/cpmlink-install.XXXXXX")
prefix="$tmp/prefix"
simpid=""
cleanup() {
    if [ -n "$simpid" ]; then
        kill "$simpid" 2>/dev/null
        wait "$simpid" 2>/dev/null
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

passed=0
failed=0
pass() {
    passed=$((passed + 1))
    echo "PASS $1"
}
# fail NAME REASON [LOG]: the reason, and the end of the log that explains it.
fail() {
    failed=$((failed + 1))
    echo "FAIL $1: $2"
    if [ $# -ge 3 ] && [ -s "$3" ]; then
        tail -n 20 "$3" | sed 's/^/    /'
    fi
}

generator=""
if command -v ninja >/dev/null 2>&1; then
    generator="-G Ninja"
fi

echo "check-install: installing $build into $prefix"
if ! cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
    fail "cmake --install" "the installation failed" "$tmp/install.log"
    echo "install check: $passed passed, $failed failed"
    exit 1
fi

# The library directory is whatever the build chose (lib, or lib/<multiarch>).
lib=$(find "$prefix" -name 'libcpmlink.so.1' | head -n 1)
libdir=$(dirname "${lib:-$prefix/lib/none}")

# 1. The installed files: tools, manual pages, the library with its SONAME links, the headers,
#    the CMake package and the pkg-config file.
missing=""
for f in bin/cpmlink-host bin/cpmlink-sim include/cpmlink/records.h include/cpmlink/driver.h; do
    [ -f "$prefix/$f" ] || missing="$missing $f"
done
for tool in cpmlink-host cpmlink-sim; do
    [ -f "$prefix/share/man/man1/$tool.1" ] || [ -f "$prefix/share/man/man1/$tool.1.gz" ] ||
        missing="$missing share/man/man1/$tool.1"
done
for f in libcpmlink.so libcpmlink.so.1 cmake/cpmlink/cpmlinkConfig.cmake \
    cmake/cpmlink/cpmlinkConfigVersion.cmake cmake/cpmlink/cpmlinkTargets.cmake \
    pkgconfig/cpmlink.pc; do
    [ -e "$libdir/$f" ] || missing="$missing ${libdir#"$prefix"/}/$f"
done
if [ -n "$missing" ]; then
    fail "installed files" "missing:$missing"
elif [ ! -L "$libdir/libcpmlink.so.1" ] || [ ! -L "$libdir/libcpmlink.so" ]; then
    fail "installed files" "libcpmlink.so and libcpmlink.so.1 should be symbolic links"
elif command -v readelf >/dev/null 2>&1 &&
    ! readelf -d "$libdir/libcpmlink.so.1" | grep -q 'SONAME.*\[libcpmlink\.so\.1\]'; then
    fail "installed files" "the library's SONAME is not libcpmlink.so.1"
else
    pass "installed files (${libdir#"$prefix"/}/libcpmlink.so.1 -> $(readlink "$libdir/libcpmlink.so.1"))"
fi

# Starts the installed simulator on a pty; sets $pty, or returns 1.
start_sim() {
    # shellcheck disable=SC2086 # $emu is empty or one word
    $emu "$prefix/bin/cpmlink-sim" --pty --no-live --seconds 60 >"$tmp/sim.out" 2>"$tmp/sim.err" &
    simpid=$!
    pty=""
    n=0
    while [ $n -lt 50 ]; do
        pty=$(sed -n 's/^PTY //p' "$tmp/sim.out")
        [ -n "$pty" ] && return 0
        kill -0 "$simpid" 2>/dev/null || break
        sleep 0.1
        n=$((n + 1))
    done
    return 1
}

stop_sim() {
    kill "$simpid" 2>/dev/null
    wait "$simpid" 2>/dev/null
    simpid=""
}

# run_minimal NAME BINARY: three seconds of DM 0-3 against a fresh simulator.
run_minimal() {
    if ! start_sim; then
        fail "$1" "the installed cpmlink-sim did not print its pty" "$tmp/sim.err"
        stop_sim
        return
    fi
    # shellcheck disable=SC2086 # $emu is empty or one word
    LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
        timeout 20 $emu "$2" "$pty" 3 >"$tmp/run.log" 2>&1
    rc=$?
    stop_sim
    if [ $rc -ne 0 ]; then
        fail "$1" "minimal-host exited with $rc" "$tmp/run.log"
    elif ! grep -q 'good exchanges' "$tmp/run.log"; then
        fail "$1" "no 'good exchanges' line in its output" "$tmp/run.log"
    else
        pass "$1 ($(grep 'good exchanges' "$tmp/run.log"))"
    fi
}

# 2. find_package(cpmlink) with CMAKE_PREFIX_PATH.
name="find_package build of minimal-host"
# shellcheck disable=SC2086 # $generator is empty or two words
if cmake -S "$src/examples/minimal-host" -B "$tmp/fp" $generator \
    ${toolchain:+-DCMAKE_TOOLCHAIN_FILE="$toolchain"} \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$tmp/fp.log" 2>&1 &&
    cmake --build "$tmp/fp" >>"$tmp/fp.log" 2>&1; then
    run_minimal "$name" "$tmp/fp/minimal-host"
else
    fail "$name" "configuring or building failed" "$tmp/fp.log"
fi

# 3. pkg-config --cflags --libs cpmlink on a plain compiler line.
name="pkg-config build of minimal-host"
export PKG_CONFIG_PATH="$libdir/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
if ! command -v "$pkgconfig" >/dev/null 2>&1; then
    fail "$name" "$pkgconfig is not installed"
elif ! flags=$("$pkgconfig" --cflags --libs cpmlink 2>"$tmp/pc.log"); then
    fail "$name" "pkg-config does not find cpmlink" "$tmp/pc.log"
else
    mkdir -p "$tmp/pc"
    echo "check-install: $cxx -std=c++17 main.cpp $flags"
    # shellcheck disable=SC2086 # the flags are words
    if "$cxx" -std=c++17 -o "$tmp/pc/minimal-host" "$src/examples/minimal-host/main.cpp" \
        $flags >"$tmp/pc.log" 2>&1; then
        run_minimal "$name" "$tmp/pc/minimal-host"
    else
        fail "$name" "compiling failed" "$tmp/pc.log"
    fi
fi

# 4. The installed reference host finds the installed driver and simulator by itself (under an
#    emulator it is given the simulator's pty instead).
name="installed cpmlink-host"
if [ -z "$emu" ]; then
    timeout 20 "$prefix/bin/cpmlink-host" --json --sim-args "--no-live" read DM0:4 \
        >"$tmp/host.log" 2>"$tmp/host.err"
    rc=$?
    what="the installed driver and simulator"
elif start_sim; then
    timeout 20 "$emu" "$prefix/bin/cpmlink-host" --json --port "$pty" read DM0:4 \
        >"$tmp/host.log" 2>"$tmp/host.err"
    rc=$?
    stop_sim
    what="the installed driver, under $(basename "$emu")"
else
    rc=1
    echo "the installed cpmlink-sim did not print its pty" >"$tmp/host.log"
    stop_sim
fi
if [ $rc -ne 0 ]; then
    cat "$tmp/host.log" >>"$tmp/host.err"
    fail "$name" "read DM0:4 exited with $rc" "$tmp/host.err"
elif ! grep -q '"ok":true' "$tmp/host.log"; then
    fail "$name" "read DM0:4 did not report ok" "$tmp/host.log"
else
    pass "$name (read DM0:4 through $what)"
fi

echo "install check: $passed passed, $failed failed"
[ $failed -eq 0 ]
