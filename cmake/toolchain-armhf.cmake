# Cross build for 32-bit ARM with hardware floating point (Debian armhf) with Debian's cross
# compiler g++-arm-linux-gnueabihf, against the multiarch armhf packages installed beside the build
# machine's own: qtbase5-dev:armhf, libqt5serialport5-dev:armhf, libgtest-dev:armhf and
# pkgconf:armhf (`scripts/install-deps.sh armhf` adds the architecture and installs them).
# find_package() and pkg-config then find Qt, and an installed cpmlink of this architecture, under
# /usr/lib/arm-linux-gnueabihf.
#
# `make test-armhf` and `make package-armhf` use it; so can a host's own build:
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=<cpmlink>/cmake/toolchain-armhf.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(PKG_CONFIG_EXECUTABLE arm-linux-gnueabihf-pkg-config CACHE FILEPATH "pkg-config for armhf")

# The tests run under user-mode emulation, without -L: the multiarch loader /lib/ld-linux-armhf.so.3
# and libc are the ones the armhf Qt was built against; mixing in the cross toolchain's own libc
# from /usr/arm-linux-gnueabihf makes every program that starts a thread crash.
find_program(CPMLINK_QEMU qemu-arm)
if(CPMLINK_QEMU)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CPMLINK_QEMU})
endif()
