# Cross build for 64-bit ARM (Debian arm64) with Debian's cross compiler g++-aarch64-linux-gnu,
# against the multiarch arm64 packages installed beside the build machine's own: qtbase5-dev:arm64,
# libqt5serialport5-dev:arm64, libgtest-dev:arm64 and pkgconf:arm64 (`scripts/install-deps.sh arm64`
# adds the architecture and installs them). find_package() and pkg-config then find Qt, and an
# installed cpmlink of this architecture, under /usr/lib/aarch64-linux-gnu.
#
# `make test-arm64` and `make package-arm64` use it; so can a host's own build:
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=<cpmlink>/cmake/toolchain-arm64.cmake
set(CPMLINK_CROSS_PROCESSOR aarch64)
set(CPMLINK_CROSS_COMPILER_PREFIX aarch64-linux-gnu)
set(CPMLINK_CROSS_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CPMLINK_CROSS_EMULATOR "qemu-aarch64")
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
