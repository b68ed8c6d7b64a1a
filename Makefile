# A thin layer over CMake. Every target that configures or builds installs the Debian packages it
# needs first (scripts/install-deps.sh): the installer is an order-only prerequisite, so with
# `make -j` nothing configures before the packages are in place, and nothing rebuilds because of it.
BUILD      ?= build
BUILD_I386 ?= build-i386
BUILD_SAN  ?= build-asan
BUILD_TSAN ?= build-tsan
BUILD_FUZZ ?= build-fuzz
BUILD_CLANG ?= build-clang
BUILD_BENCH ?= build-bench
JOBS       ?= $(shell nproc)
SECONDS    ?= 60
SOAK_SECONDS ?= 300
CMAKE_ARGS ?=

.PHONY: all deps deps-i386 deps-clang deps-bench deps-package build test demo test-i386 \
    test-clang test-sanitize fuzz bench soak package check-install clean

all: build

# One installer run per package set; each is a no-op once its packages are there.
deps:
	@sh scripts/install-deps.sh base
deps-i386:
	@sh scripts/install-deps.sh base i386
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

test-i386: | deps-i386
	cmake -S . -B $(BUILD_I386) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i386.cmake \
	    -DCPMLINK_GTEST_SOURCE=/usr/src/googletest \
	    -DCPMLINK_BUILD_TOOLS=OFF -DCPMLINK_BUILD_BENCH=OFF
	cmake --build $(BUILD_I386) -j $(JOBS)
	cd $(BUILD_I386) && ctest --output-on-failure -j $(JOBS) -L driver

test-clang: | deps-clang
	cmake -S . -B $(BUILD_CLANG) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
	cmake --build $(BUILD_CLANG) -j $(JOBS)
	cd $(BUILD_CLANG) && ctest --output-on-failure -j $(JOBS)

package: build | deps-package
	cd $(BUILD) && cpack -G DEB

check-install: build
	sh scripts/check-install.sh $(BUILD)

test-sanitize: | deps
	cmake -S . -B $(BUILD_SAN) -G Ninja -DCPMLINK_SANITIZE=address,undefined -DCPMLINK_BUILD_BENCH=OFF
	cmake --build $(BUILD_SAN) -j $(JOBS)
	cd $(BUILD_SAN) && ctest --output-on-failure -j $(JOBS)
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
	rm -rf $(BUILD) $(BUILD_CLANG) $(BUILD_I386) $(BUILD_SAN) $(BUILD_TSAN) $(BUILD_FUZZ) $(BUILD_BENCH)
