#!/bin/sh
# Installs the Debian packages a build needs, when they are missing.
#   scripts/install-deps.sh [base] [i386] [fuzz] [tools] [package]
# As root it runs apt-get itself, otherwise through sudo when that is available; else it prints
# the exact command to run and stops.
set -eu

groups="${*:-base}"
pkgs=""
need_i386=no
for g in $groups; do
    case "$g" in
    base) pkgs="$pkgs g++ cmake ninja-build pkg-config qtbase5-dev libqt5serialport5-dev libgtest-dev libbenchmark-dev" ;;
    i386) pkgs="$pkgs g++-multilib libqt5core5a:i386"; need_i386=yes ;;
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
    [ "$need_i386" = yes ] && echo "  dpkg --add-architecture i386 && apt-get update" >&2
    echo "Run as root:  apt-get install --no-install-recommends$missing" >&2
    exit 1
fi

echo "Installing:$missing" >&2
if [ "$need_i386" = yes ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    $run dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
$run apt-get update -qq
$run apt-get install -y -qq --no-install-recommends $missing
