# Cross build for 32-bit ARM with hardware floating point (Debian armhf) with Debian's cross
# compiler g++-arm-linux-gnueabihf, against the multiarch armhf packages installed beside the build
# machine's own: qtbase5-dev:armhf, libqt5serialport5-dev:armhf, libgtest-dev:armhf and
# pkgconf:armhf (`scripts/install-deps.sh armhf` adds the architecture and installs them).
# find_package() and pkg-config then find Qt, and an installed cpmlink of this architecture, under
# /usr/lib/arm-linux-gnueabihf.
#
# `make test-armhf` and `make package-armhf` use it; so can a host's own build:
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=<cpmlink>/cmake/toolchain-armhf.cmake
set(CPMLINK_CROSS_PROCESSOR arm)
set(CPMLINK_CROSS_COMPILER_PREFIX arm-linux-gnueabihf)
set(CPMLINK_CROSS_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(CPMLINK_CROSS_EMULATOR "qemu-arm")
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
