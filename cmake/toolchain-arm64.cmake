# Cross build for 64-bit ARM (Debian arm64) with Debian's cross compiler g++-aarch64-linux-gnu,
# against the multiarch arm64 packages installed beside the build machine's own: qtbase5-dev:arm64,
# libqt5serialport5-dev:arm64, libgtest-dev:arm64 and pkgconf:arm64 (`scripts/install-deps.sh arm64`
# adds the architecture and installs them). find_package() and pkg-config then find Qt, and an
# installed cpmlink of this architecture, under /usr/lib/aarch64-linux-gnu.
#
# `make test-arm64` and `make package-arm64` use it; so can a host's own build:
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=<cpmlink>/cmake/toolchain-arm64.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for arm64")

# The tests run under user-mode emulation, without -L: the multiarch loader
# /lib/ld-linux-aarch64.so.1 and libc are the ones the arm64 Qt was built against; mixing in the
# cross toolchain's own libc from /usr/aarch64-linux-gnu makes every program that starts a thread
# crash.
find_program(CPMLINK_QEMU qemu-aarch64)
if(CPMLINK_QEMU)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CPMLINK_QEMU})
endif()
