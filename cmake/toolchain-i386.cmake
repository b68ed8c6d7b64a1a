# Cross build for 32-bit x86 (Debian i386) with Debian's cross compiler g++-i686-linux-gnu, against
# the multiarch i386 packages installed beside the build machine's own: qtbase5-dev:i386,
# libqt5serialport5-dev:i386, libgtest-dev:i386 and pkgconf:i386 (`scripts/install-deps.sh i386`
# adds the architecture and installs them). find_package() and pkg-config then find Qt, and an
# installed cpmlink of this architecture, under /usr/lib/i386-linux-gnu.
#
# `make test-i386` uses it; so can a host's own build:
#   cmake -S . -B build-i386 -DCMAKE_TOOLCHAIN_FILE=<cpmlink>/cmake/toolchain-i386.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(PKG_CONFIG_EXECUTABLE i686-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for i386")
