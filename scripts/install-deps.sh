#!/bin/sh
# Installs the Debian packages a build needs, when they are missing.
#   scripts/install-deps.sh [base] [i386] [armhf] [arm64] [fuzz] [tools] [package]
# The cross groups add that architecture to dpkg and take Debian's cross compiler with the
# multiarch Qt 5, Qt Serial Port and GoogleTest of that architecture (the ARM ones also qemu-user,
# which runs the tests). The cross compilers coexist with one another; g++-multilib does not, so
# the 32-bit x86 build uses the i686 cross compiler too.
# As root it runs apt-get itself, otherwise through sudo when that is available; else it prints
# the exact commands to run and stops.
set -eu

groups="${*:-base}"
pkgs=""
archs=""
# cross ARCH TRIPLET: the cross compiler and the libraries a build for ARCH links.
cross() {
    archs="$archs $1"
    pkgs="$pkgs g++-$2 qtbase5-dev:$1 libqt5serialport5-dev:$1 libgtest-dev:$1 pkgconf:$1"
}
for g in $groups; do
    case "$g" in
    base) pkgs="$pkgs g++ cmake ninja-build pkg-config qtbase5-dev libqt5serialport5-dev libgtest-dev libbenchmark-dev" ;;
    i386) cross i386 i686-linux-gnu ;;
    armhf) cross armhf arm-linux-gnueabihf && pkgs="$pkgs qemu-user" ;;
    arm64) cross arm64 aarch64-linux-gnu && pkgs="$pkgs qemu-user" ;;
    fuzz) pkgs="$pkgs clang libclang-rt-14-dev" ;;
    tools) pkgs="$pkgs valgrind libmodbus-dev" ;;
    package) pkgs="$pkgs dpkg-dev file" ;;
    *) echo "install-deps: unknown group '$g'" >&2; exit 2 ;;
    esac
done

missing=""
for p in $pkgs; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    run=""
elif command -v sudo >/dev/null 2>&1; then
    run="sudo"
else
    echo "cpmlink needs these Debian packages:$missing" >&2
    for a in $archs; do
        echo "  dpkg --add-architecture $a" >&2
    done
    [ -n "$archs" ] && echo "  apt-get update" >&2
    echo "Run as root:  apt-get install --no-install-recommends$missing" >&2
    exit 1
fi

# Under `make -j` several targets may install at once; apt-get allows one at a time, so the
# installs take turns, and each looks again at what is missing once it has the lock.
if [ -z "${CPMLINK_DEPS_LOCKED:-}" ] && command -v flock >/dev/null 2>&1; then
    exec $run flock "${TMPDIR:-/tmp}/cpmlink-install-deps.lock" \
        env CPMLINK_DEPS_LOCKED=1 sh "$0" "$@"
fi

echo "Installing:$missing" >&2
for a in $archs; do
    if [ "$a" != "$(dpkg --print-architecture)" ] && ! dpkg --print-foreign-architectures | grep -qx "$a"; then
        $run dpkg --add-architecture "$a"
    fi
done
export DEBIAN_FRONTEND=noninteractive
$run apt-get update -qq
$run apt-get install -y -qq --no-install-recommends $missing
