# The part every cmake/toolchain-<arch>.cmake shares: Debian's cross compiler for the target and
# its multiarch libraries beside the build machine's own, found through the library
# architecture (/usr/lib/<triplet>), the target's pkg-config, and the emulator the tests run
# under. The toolchain file sets the four CPMLINK_CROSS_ values first.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${CPMLINK_CROSS_PROCESSOR})
set(CMAKE_C_COMPILER ${CPMLINK_CROSS_COMPILER_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${CPMLINK_CROSS_COMPILER_PREFIX}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${CPMLINK_CROSS_LIBRARY_ARCHITECTURE})
set(PKG_CONFIG_EXECUTABLE ${CPMLINK_CROSS_COMPILER_PREFIX}-pkg-config CACHE FILEPATH
    "pkg-config of the target")

# The tests run under user-mode emulation, without -L: the multiarch loader (/lib/ld-linux-*)
# and libc are the ones the target's Qt was built against; mixing in the cross toolchain's own
# libc from /usr/<triplet> makes every program that starts a thread crash.
if(CPMLINK_CROSS_EMULATOR)
    find_program(CPMLINK_QEMU ${CPMLINK_CROSS_EMULATOR})
    if(CPMLINK_QEMU)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${CPMLINK_QEMU})
    endif()
endif()
