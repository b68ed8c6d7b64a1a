# Cross build for 32-bit x86 (Debian i386) with Debian's cross compiler g++-i686-linux-gnu, against
# the multiarch i386 packages installed beside the build machine's own: qtbase5-dev:i386,
# libqt5serialport5-dev:i386, libgtest-dev:i386 and pkgconf:i386 (`scripts/install-deps.sh i386`
# adds the architecture and installs them). find_package() and pkg-config then find Qt, and an
# installed cpmlink of this architecture, under /usr/lib/i386-linux-gnu.
#
# `make test-i386` uses it; so can a host's own build:
#   cmake -S . -B build-i386 -DCMAKE_TOOLCHAIN_FILE=<cpmlink>/cmake/toolchain-i386.cmake
set(CPMLINK_CROSS_PROCESSOR i686)
set(CPMLINK_CROSS_COMPILER_PREFIX i686-linux-gnu)
set(CPMLINK_CROSS_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CPMLINK_CROSS_EMULATOR "")
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
