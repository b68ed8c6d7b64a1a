# A thin layer over CMake. Every target that configures or builds installs the Debian packages it
# needs first (scripts/install-deps.sh): the installer is an order-only prerequisite, so with
# `make -j` nothing configures before the packages are in place, and nothing rebuilds because of it.
BUILD      ?= build
BUILD_I386 ?= build-i386
BUILD_ARMHF ?= build-armhf
BUILD_ARM64 ?= build-arm64
BUILD_TSAN ?= build-tsan
BUILD_FUZZ ?= build-fuzz
BUILD_CLANG ?= build-clang
BUILD_BENCH ?= build-bench
JOBS       ?= $(shell nproc)
SECONDS    ?= 60
SOAK_SECONDS ?= 300
CMAKE_ARGS ?=

CROSS = i386 armhf arm64
.PHONY: all deps deps-clang deps-bench deps-package build test demo test-clang test-sanitize fuzz \
    bench soak package check-install clean $(CROSS:%=deps-%) $(CROSS:%=configure-%) \
    $(CROSS:%=test-%) $(CROSS:%=package-%) $(CROSS:%=check-install-%) demo-armhf

all: build

# One installer run per package set; each is a no-op once its packages are there.
deps:
	@sh scripts/install-deps.sh base
deps-clang:
	@sh scripts/install-deps.sh base fuzz
deps-bench:
	@sh scripts/install-deps.sh base tools
deps-package:
	@sh scripts/install-deps.sh base package

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS)

build: $(BUILD)/build.ninja | deps
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	@sh scripts/demo.sh $(BUILD)

# Cross builds: Debian's cross compilers against the multiarch Qt of each architecture
# (cmake/toolchain-<arch>.cmake). The ARM tests run under qemu-user (CTest's emulator). The
# tests that start the tools as programs of their own (label e2e: the host's end-to-end tests,
# the simulator's process tests) stay out there: qemu-user runs one program and does not follow it into another;
# `make demo-armhf` runs the tools end to end under emulation instead. The i386 programs run
# natively, so the i386 build runs every test.
BUILD_i386 = $(BUILD_I386)
BUILD_armhf = $(BUILD_ARMHF)
BUILD_arm64 = $(BUILD_ARM64)
CROSS_ARGS = -DCMAKE_INSTALL_PREFIX=/usr -DCPMLINK_BUILD_TOOLS=ON -DCPMLINK_BUILD_BENCH=OFF
CROSS_CXX_i386 = i686-linux-gnu-g++
CROSS_CXX_armhf = arm-linux-gnueabihf-g++
CROSS_CXX_arm64 = aarch64-linux-gnu-g++
CROSS_CTEST_armhf = -LE e2e
CROSS_CTEST_arm64 = $(CROSS_CTEST_armhf)

$(CROSS:%=deps-%): deps-%:
	@sh scripts/install-deps.sh base $*

# A build directory configured with another compiler (an i386 one from the g++-multilib days,
# say) is configured afresh: CMake keeps the compiler it first found.
$(CROSS:%=configure-%): configure-%: | deps-%
	@if [ -f $(BUILD_$*)/CMakeCache.txt ] && \
	    ! grep -qs '$(CROSS_CXX_$*)' $(BUILD_$*)/CMakeFiles/*/CMakeCXXCompiler.cmake; then \
	    echo "$(BUILD_$*) was configured for another compiler: configuring afresh"; \
	    rm -rf $(BUILD_$*)/CMakeCache.txt $(BUILD_$*)/CMakeFiles; \
	fi
	cmake -S . -B $(BUILD_$*) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-$*.cmake \
	    $(CROSS_ARGS)

$(CROSS:%=test-%): test-%: configure-%
	cmake --build $(BUILD_$*) -j $(JOBS)
	cd $(BUILD_$*) && ctest --output-on-failure -j $(JOBS) $(CROSS_CTEST_$*)

$(CROSS:%=package-%): package-%: configure-% | deps-package
	cmake --build $(BUILD_$*) -j $(JOBS)
	cd $(BUILD_$*) && cpack -G DEB

$(CROSS:%=check-install-%): check-install-%: configure-%
	cmake --build $(BUILD_$*) -j $(JOBS)
	sh scripts/check-install.sh $(BUILD_$*)

demo-armhf: configure-armhf
	cmake --build $(BUILD_ARMHF) -j $(JOBS) --target cpmlink cpmlink-host cpmlink-sim
	@EMULATOR=qemu-arm sh scripts/demo.sh $(BUILD_ARMHF)

# One clang build serves three checks: the whole tree compiled by clang 14 with -Werror, every
# test under AddressSanitizer + UndefinedBehaviorSanitizer, and the libFuzzer targets that
# `make fuzz` runs (built in the same directory).
CLANG_ARGS = -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
    -DCPMLINK_SANITIZE=address,undefined -DCPMLINK_BUILD_FUZZ=ON -DCPMLINK_BUILD_TESTS=ON \
    -DCPMLINK_BUILD_TOOLS=ON -DCPMLINK_BUILD_BENCH=ON
test-clang: | deps-clang
	cmake -S . -B $(BUILD_CLANG) -G Ninja $(CLANG_ARGS)
	cmake --build $(BUILD_CLANG) -j $(JOBS)
	cd $(BUILD_CLANG) && ctest --output-on-failure -j $(JOBS)

package: build | deps-package
	cd $(BUILD) && cpack -G DEB

check-install: build
	sh scripts/check-install.sh $(BUILD)

# The clang build's tests under ASan + UBSan, and the threaded tests under ThreadSanitizer.
test-sanitize: test-clang | deps
	cmake -S . -B $(BUILD_TSAN) -G Ninja -DCPMLINK_SANITIZE=thread -DCPMLINK_BUILD_BENCH=OFF \
	    -DCPMLINK_BUILD_TOOLS=OFF
	cmake --build $(BUILD_TSAN) -j $(JOBS)
	cd $(BUILD_TSAN) && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
	    ctest --output-on-failure -j $(JOBS) -L threads

fuzz: | deps-clang
	sh fuzz/run.sh $(SECONDS) $(BUILD_FUZZ)

bench: | deps-bench
	cmake -S . -B $(BUILD_BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCPMLINK_BUILD_TOOLS=ON
	cmake --build $(BUILD_BENCH) -j $(JOBS)
	sh bench/run.sh $(BUILD_BENCH)

soak: build
	$(BUILD)/tests/cpmlink-soak --sim $(BUILD)/bin/cpmlink-sim --driver $(BUILD)/lib/libcpmlink.so.1 \
	    --seconds $(SOAK_SECONDS)

clean:
	rm -rf $(BUILD) $(BUILD_CLANG) $(BUILD_I386) $(BUILD_ARMHF) $(BUILD_ARM64) $(BUILD_TSAN) $(BUILD_FUZZ) $(BUILD_BENCH)
