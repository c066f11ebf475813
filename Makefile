# Entry points for people and CI. `make test` sets up a fresh Debian 12
# machine, builds everything with warnings as errors and runs the whole suite,
# once under AddressSanitizer and UndefinedBehaviorSanitizer, then plainly.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 180

# Debian packages the build, the tests and the benchmarks need.
PACKAGES := cmake ninja-build g++ pkg-config \
            libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libdeflate-dev libcli11-dev \
            qt6-base-dev qt6-base-dev-tools libgl-dev libx11-dev \
            xvfb xauth xdotool hyperfine time clang libclang-rt-14-dev valgrind \
            acl attr strace

# Debian packages the Windows cross build needs on top of those: MinGW-w64's
# posix-threads GCC and its static zlib, the 64-bit Wine that runs the tests,
# NSIS for the installer, zip for the archive (unzip for its test). The window
# program's tests run it on Xvfb, drive it with xdotool and keep screenshots
# (x11-apps' xwd, netpbm's converters). The build also needs cmake,
# ninja-build, googletest (sources) and libcli11-dev (headers) from PACKAGES.
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 nsis \
                    cmake ninja-build googletest libcli11-dev xvfb zip unzip groff-base \
                    xdotool x11-apps netpbm

WINDOWS_BUILD ?= build-windows
WINDOWS_DEPS_PREFIX ?= $(WINDOWS_BUILD)/deps
WINDOWS_CMAKE_ARGS ?=
WINE_PREFIX = $(abspath $(WINDOWS_BUILD))/wine-prefix
DIST ?= dist
PROJECT_VERSION = $(shell sed -nE 's/^project.cfgcodec VERSION ([0-9][0-9.]*).*/\1/p' CMakeLists.txt)

.PHONY: deps configure build run test test-asan test-plain bench fuzz-build test-fuzz fuzz \
        deps-windows windows-build test-wine windows

# Installs the Debian packages of $(1) that are missing: as root with
# apt-get, otherwise it prints the command to run and fails.
define install-missing
	@missing=""; \
	for p in $(1); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y $$missing || exit 1; \
	  else \
	    echo "Missing packages. Install them as root with:"; \
	    echo "  apt-get update && apt-get install -y$$missing"; \
	    exit 1; \
	  fi; \
	fi
endef

deps:
	$(call install-missing,$(PACKAGES))

deps-windows:
	$(call install-missing,$(WINDOWS_PACKAGES))

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Opens the window program on the desktop this is run from.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target cfgcodec-gui
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  echo "No desktop to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)."; \
	  exit 1; \
	fi
	$(BUILD)/bin/cfgcodec-gui

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCFGCODEC_SANITIZE=ON $(CMAKE_ARGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest -j $(JOBS) --output-on-failure

test-plain: build
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure

# The libFuzzer targets of tests/fuzz need clang, so they get their own folder.
fuzz-build: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DCFGCODEC_FUZZ=ON -DCFGCODEC_BUILD_GUI=OFF \
	  -DCFGCODEC_BUILD_BENCH=OFF $(CMAKE_ARGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

# A few seconds of each fuzz target over its seed corpus, as part of `make test`.
test-fuzz: fuzz-build
	cd $(FUZZ_BUILD) && ctest -L fuzz -j $(JOBS) --output-on-failure

# Every fuzz target for FUZZ_SECONDS (default 3 minutes), one after another,
# each in libFuzzer's fork mode over all $(JOBS) cores; each keeps its growing
# corpus in $(FUZZ_BUILD)/tests/fuzz/scratch/<target>-long.
fuzz: fuzz-build
	cd $(FUZZ_BUILD) && CFGCODEC_FUZZ_SECONDS=$(FUZZ_SECONDS) CFGCODEC_FUZZ_FORKS=$(JOBS) \
	  ctest -L fuzz -j 1 --output-on-failure; \
	  status=$$?; cat tests/fuzz/scratch/*-long/summary.txt; exit $$status

# CRC-32 and scramble micro-benchmarks (Google Benchmark, against zlib and
# libdeflate), then whole 1 GiB files against dd and cp (bench/files.sh).
# Figures and method: bench/README.md.
bench: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCFGCODEC_BUILD_BENCH=ON \
	  -DCFGCODEC_SANITIZE=OFF $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS)
	$(BUILD)/bin/cfgcodec_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
	  --benchmark_report_aggregates_only=true --benchmark_min_time=0.2
	bash bench/files.sh $(BUILD)

# The plain run comes last so CTest's summary of it closes the output.
test: test-asan
	$(MAKE) --no-print-directory test-fuzz
	$(MAKE) --no-print-directory test-wine
	$(MAKE) --no-print-directory test-plain

# Windows x86-64, cross-built with MinGW-w64 into $(WINDOWS_BUILD): the libraries,
# cfgcodec.exe and the native window program cfgcodec-gui.exe (Qt is not
# packaged for MinGW; CFGCODEC_BUILD_GUI is the Qt window's switch).
# GoogleTest and CLI11 for Windows go to $(WINDOWS_DEPS_PREFIX) once.
windows-build: deps-windows
	sh cmake/windows-deps.sh $(WINDOWS_DEPS_PREFIX)
	cmake -S . -B $(WINDOWS_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake \
	  -DCFGCODEC_WINDOWS_DEPS:PATH=$(abspath $(WINDOWS_DEPS_PREFIX)) -DCFGCODEC_WINEPREFIX:PATH=$(WINE_PREFIX) \
	  -DCFGCODEC_BUILD_GUI=OFF -DCFGCODEC_BUILD_BENCH=OFF $(WINDOWS_CMAKE_ARGS)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# The tests labelled `wine`, each run under 64-bit Wine. The wineserver is
# booted before CTest and stopped after it (see cmake/wine-session.sh for why);
# a machine that cannot run Wine at all skips them with one line.
test-wine: windows-build
	@reason=$$(sh cmake/wine-session.sh start --wineprefix=$(WINE_PREFIX) 2>&1); status=$$?; \
	if [ $$status = 3 ]; then \
	  echo "test-wine: skipped, this machine cannot run 64-bit Wine: $$reason"; exit 0; \
	elif [ $$status != 0 ]; then \
	  echo "$$reason" >&2; exit $$status; \
	fi; \
	trap 'sh cmake/wine-session.sh stop --wineprefix=$(WINE_PREFIX); exit 130' INT TERM; \
	(cd $(WINDOWS_BUILD) && ctest -L wine --no-tests=error -j $(JOBS) --output-on-failure); status=$$?; \
	sh cmake/wine-session.sh stop --wineprefix=$(WINE_PREFIX); \
	exit $$status

# dist/cfgcodec-<version>-windows-x86_64.zip: what the install rules put in
# bin/ (stripped), the manual page as text, the README; and
# dist/cfgcodec-<version>-windows-x86_64-setup.exe, a 64-bit installer of the
# same files with a Start-menu entry and an uninstaller (the test
# app_installer_wine installs and uninstalls one under Wine).
windows: windows-build
	@[ -n "$(PROJECT_VERSION)" ] || { echo "windows: no project version found in CMakeLists.txt" >&2; exit 1; }
	sh cmake/windows-package.sh $(WINDOWS_BUILD) $(DIST)/cfgcodec-$(PROJECT_VERSION)-windows-x86_64.zip README.md \
	  $(DIST)/cfgcodec-$(PROJECT_VERSION)-windows-x86_64-setup.exe
