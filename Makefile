# Entry points for people and CI. `make test` sets up a fresh Debian 12
# machine, builds everything with warnings as errors and runs the whole suite,
# once under AddressSanitizer and UndefinedBehaviorSanitizer, then plainly.
# `make` alone lists the targets; nothing is installed or built without a name.

# This file's own folder, the project's root, read before anything else is
# included; `override` so no command line can point it elsewhere.
override PROJECT_DIR := $(patsubst %/,%,$(dir $(abspath $(lastword $(MAKEFILE_LIST)))))

BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
# How many tests CTest runs at once in the suites of `make test`: two more
# than JOBS, as many tests spend much of their time waiting (for a child, a
# lock, a window, Wine) rather than computing. `make check` keeps JOBS.
TEST_JOBS  ?= $(shell echo $$(( $(JOBS) + 2 )))
CMAKE_ARGS ?=
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 180
GUI_BUILD     ?= build-gui
BENCH_BUILD   ?= build-bench
# The commit whose command line bench/many.sh times beside this build
# ("today" in its table), built by bench/baseline.sh in BENCH_BASE_BUILD;
# empty for none. b209d0f: the batch before its system calls were cut (25 a
# new output file).
BENCH_BASELINE   ?= b209d0f
BENCH_BASE_BUILD ?= build-bench-base
# bench/many.sh runs once more with its scratch folder here (a tmpfs), and
# not when it is empty. bench/million.sh skips itself with MILLION=0.
BENCH_TMPFS ?= /dev/shm
PACKAGE_BUILD ?= build-package
# ON builds the tests in $(PACKAGE_BUILD) too, as `make test` does to run the
# plain suite on the package's own programs (test-package-suite).
PACKAGE_TESTS ?= OFF
# For `make install`: the prefix (default: the one the build was configured
# with, /usr/local) and a staging root.
PREFIX  ?=
DESTDIR ?=

# Debian packages the build, the tests and the benchmarks need (the package
# tests build a .deb and run lintian on it; the command-line tests run git and
# pre-commit; python3 runs the documents' examples).
PACKAGES := cmake ninja-build g++ pkg-config \
            libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libdeflate-dev libcli11-dev nlohmann-json3-dev \
            qt6-base-dev qt6-base-dev-tools libgl-dev libx11-dev \
            xvfb xauth xdotool hyperfine time clang libclang-rt-14-dev valgrind \
            acl attr strace git bash-completion dpkg-dev file lintian shared-mime-info libglib2.0-bin \
            x11-apps netpbm pre-commit python3

# What the window program alone needs, for `make run`: no command line, test,
# fuzzing or benchmark tools.
RUN_PACKAGES := cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
# The Debian package holds both programs: the command line's CLI11 and
# nlohmann-json (headers only) too, dpkg-shlibdeps (dpkg-dev) and `file` to find the libraries the
# programs link, and lintian to check the result.
PACKAGE_PACKAGES := $(RUN_PACKAGES) libcli11-dev nlohmann-json3-dev dpkg-dev file lintian
# `make package-check` installs the package and opens its window on Xvfb; it
# closes the window through libX11 from Python, as no window manager runs there.
PACKAGE_CHECK_PACKAGES := $(PACKAGE_PACKAGES) xvfb xauth xdotool python3 bash-completion

# Debian packages the Windows cross build needs on top of those: MinGW-w64's
# posix-threads GCC and its static zlib, the 64-bit Wine that runs the tests,
# NSIS for the installer, msitools and wixl for the MSI, zip for the archive
# (unzip for its test), osslsigncode and openssl to sign and to make the
# signing test's certificate. The window
# program's tests run it on Xvfb, drive it with xdotool and keep screenshots
# (x11-apps' xwd, netpbm's converters). Its tests also size a label in
# Liberation Sans, a face whose glyphs reach past its reported widths
# (fonts-liberation). The build also needs cmake,
# ninja-build, googletest (sources) and libcli11-dev and nlohmann-json3-dev
# (headers) from PACKAGES.
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 nsis msitools wixl \
                    cmake ninja-build googletest libcli11-dev nlohmann-json3-dev xvfb zip unzip groff-base \
                    xdotool x11-apps netpbm fonts-liberation osslsigncode openssl

WINDOWS_BUILD ?= build-windows
WINDOWS_DEPS_PREFIX ?= $(WINDOWS_BUILD)/deps
WINDOWS_CMAKE_ARGS ?=
WINE_PREFIX = $(abspath $(WINDOWS_BUILD))/wine-prefix
# The second prefix, of the tests that need a wineserver to themselves
# (label wine-alone), as the Windows build configures it by default.
WINE_PREFIX_ALONE = $(abspath $(WINDOWS_BUILD))/wine-prefix-alone
# The runs of the last test-wine that Wine failed to start the first time and
# scripts/windows/wine-run.sh started again, one a line; no test is run again
# for failing. The line below names them, after test-wine and at the end of
# `make test`.
WINE_RETRIES = $(abspath $(WINDOWS_BUILD))/wine-retries.txt
wine-retries-line = if [ -s $(WINE_RETRIES) ]; then \
	  echo "test-wine: Wine failed to start these at first and they were started again: $$(sort -u $(WINE_RETRIES) | paste -sd ';' - | sed 's/;/; /g')"; fi
DIST ?= dist
PROJECT_VERSION = $(shell sed -nE 's/^project.cfgcodec VERSION ([0-9][0-9.]*).*/\1/p' CMakeLists.txt)
DEB_ARCH = $(shell dpkg --print-architecture)
DEB_FILE = $(DIST)/cfgcodec_$(PROJECT_VERSION)_$(DEB_ARCH).deb

# The tests `make check` leaves out: the slow and the special ones (fault
# injection, fuzzing, Valgrind, many processes at once, a real X server,
# Wine). What remains takes about ten seconds. (The test preset `check` of
# CMakePresets.json leaves out the same labels.)
CHECK_EXCLUDE := fault|fuzz|memcheck|stress|xvfb|wine

# Each build folder is configured by the configure preset of the same name in
# CMakePresets.json (plain, asan, fuzz, gui, bench, package, windows), which
# holds its cache options; every one of them treats warnings as errors
# (-DCFGCODEC_WERROR=ON, in the hidden base preset), while a cmake configure
# without a preset (CFGCODEC_WERROR off) does not, so a packager's newer
# compiler does not stop the build on a new warning. On top of the preset come the folder
# given here (BUILD=... and the like), the options below that only make can
# know, and last the user's CMAKE_ARGS (WINDOWS_CMAKE_ARGS for Windows).

# Shell words: '$(1)' with every quote in it escaped, for one argument.
quote = '$(subst ','\'',$(1))'

# Every test run gets a temporary folder of its own, made empty for it under
# $TMPDIR, as its TMPDIR (and the Wine prefix's TEMP and TMP), and fails
# when anything is left there after it; several runs at once never share
# one (scripts/fresh-temp.sh NAME COMMAND...).
FRESH_TEMP = sh $(call quote,$(PROJECT_DIR)/scripts/fresh-temp.sh)
# Non-empty when $(1) and $(2) are the same text.
eq = $(and $(findstring x$(1),x$(2)),$(findstring x$(2),x$(1)))

# Debian's hardening flags (fortified functions, stack protector, full RELRO,
# immediate binding), as a Debian build of the package would use them. A
# recursive variable, so that dpkg-buildflags, installed by the package
# target's own prerequisite, is asked only when that folder is configured.
PACKAGE_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
PACKAGE_ARGS = $(call quote,-DCMAKE_CXX_FLAGS=$(shell $(PACKAGE_FLAGS) CPPFLAGS) $(shell $(PACKAGE_FLAGS) CXXFLAGS)) \
               $(call quote,-DCMAKE_EXE_LINKER_FLAGS=$(shell $(PACKAGE_FLAGS) LDFLAGS))
# The windows preset finds GoogleTest and CLI11 in build-windows/deps and runs
# Wine in build-windows/wine-prefix; other folders are passed on.
WINDOWS_ARGS = $(if $(call eq,$(abspath $(WINDOWS_DEPS_PREFIX)),$(CURDIR)/build-windows/deps),, \
                 $(call quote,-DCFGCODEC_WINDOWS_DEPS:PATH=$(abspath $(WINDOWS_DEPS_PREFIX)))) \
               $(if $(call eq,$(WINE_PREFIX),$(CURDIR)/build-windows/wine-prefix),, \
                 $(call quote,-DCFGCODEC_WINEPREFIX:PATH=$(WINE_PREFIX)))

# The folder each configure preset builds in when no other is given.
PRESET_FOLDER_plain   := build
PRESET_FOLDER_asan    := build-asan
PRESET_FOLDER_fuzz    := build-fuzz
PRESET_FOLDER_gui     := build-gui
PRESET_FOLDER_bench   := build-bench
PRESET_FOLDER_package := build-package
PRESET_FOLDER_windows := build-windows

.DEFAULT_GOAL := help
.PHONY: help deps deps-run deps-package deps-windows configure build check run install test test-asan \
        test-plain bench bench-build fuzz-build test-fuzz fuzz windows-build test-wine windows \
        package test-package test-package-suite package-check docs-screenshots clean

# `make help`: each target of this file that has a "## " line above it.
help:
	@echo "Targets (make TARGET; JOBS=N sets the parallel jobs, CMAKE_ARGS adds cmake options):"
	@awk '/^## / { text = substr($$0, 4); next } \
	     /^[a-z][a-z-]*:/ && text { sub(/:.*/, ""); printf "  %-14s %s\n", $$0, text } { text = "" }' \
	  $(firstword $(MAKEFILE_LIST))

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

# Configures the build folder $(1) by the configure preset $(2), with the
# shell words $(3) (quoted already) and then the user's cmake options $(4) on
# top, unless it was configured with exactly these before: they and the hash
# of CMakePresets.json are kept in $(1)/.configure-args once cmake has
# succeeded with them, and cmake runs again when they differ (an edited preset
# file too) or CMakeCache.txt is gone. (The build itself reruns cmake whenever
# a CMakeLists.txt changes.) The user's options come as $(value ...), so make
# expands nothing in them either, and are split into words as the shell would
# split them, quotes and backslashes included, by xargs, which runs nothing:
# no $(...), no variables, no globs; no shell ever parses them.
define configure-once
	@set -- --preset $(call quote,$(2)) -B $(call quote,$(1)) $(3); \
	user_words=$$(printf '%s\n' $(call quote,$(4)) | xargs -r printf '%s\n') || { \
	  echo "cmake options that cannot be split into words: "$(call quote,$(4)) >&2; exit 1; }; \
	IFS=$$(printf '\nx'); IFS=$${IFS%x}; set -f; set -- "$$@" $$user_words; set +f; unset IFS; \
	presets=$$(sha256sum CMakePresets.json) || exit 1; \
	text=$$(printf '%s\n' "$$presets" "$$@"); stamp=$(call quote,$(1)/.configure-args); \
	if [ -f $(call quote,$(1)/CMakeCache.txt) ] && [ "$$(cat "$$stamp" 2>/dev/null)" = "$$text" ]; then \
	  echo $(call quote,$(1): configured already with these options); \
	else \
	  rm -f "$$stamp"; line=cmake; \
	  for a; do case $$a in *[!A-Za-z0-9_./:=+,-]*|'') line="$$line '$$a'" ;; *) line="$$line $$a" ;; esac; done; \
	  echo "$$line"; \
	  cmake "$$@" && printf '%s\n' "$$text" > "$$stamp"; \
	fi
endef

# Builds the folder $(1) of the configure preset $(2): by the build preset of
# that name when $(1) is the preset's own folder (CMake 3.25 cannot point a
# build preset at another), by the folder otherwise.
cmake-build = $(if $(call eq,$(1),$(PRESET_FOLDER_$(2))),cmake --build --preset $(2),cmake --build $(call quote,$(1)))

## Install the Debian packages the build and every test need (as root)
deps:
	$(call install-missing,$(PACKAGES))

deps-run:
	$(call install-missing,$(RUN_PACKAGES))

deps-package:
	$(call install-missing,$(PACKAGE_PACKAGES))

## Install the Debian packages the Windows build and its tests need (as root)
deps-windows:
	$(call install-missing,$(WINDOWS_PACKAGES))

## Configure the plain build in build/ (again only when its options change)
configure: deps
	$(call configure-once,$(BUILD),plain,,$(value CMAKE_ARGS))

## Build everything in build/: libraries, programs, tests
build: configure
	$(call cmake-build,$(BUILD),plain) -j $(JOBS)

## Run the fast unit tests of the plain build (seconds)
check: build
	cd $(BUILD) && $(FRESH_TEMP) check ctest -j $(JOBS) -LE '$(CHECK_EXCLUDE)' --output-on-failure

## Build the window program alone (build-gui/) and open it on this desktop
run: deps-run
	$(call configure-once,$(GUI_BUILD),gui,,$(value CMAKE_ARGS))
	$(call cmake-build,$(GUI_BUILD),gui) -j $(JOBS) --target cfgcodec-gui
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  echo "No desktop to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)."; \
	  exit 1; \
	fi
	$(GUI_BUILD)/bin/cfgcodec-gui

## Install the plain build (PREFIX=... and DESTDIR=... may be given)
# A new shared library (libcfgcodec) is found by its SONAME only once the
# loader's cache knows it: root installing to the real root runs ldconfig.
install: build
	DESTDIR='$(DESTDIR)' cmake --install $(BUILD) $(if $(PREFIX),--prefix '$(PREFIX)')
	@if [ -z $(call quote,$(DESTDIR)) ] && [ "$$(id -u)" = 0 ] && command -v ldconfig >/dev/null; then \
	  echo ldconfig; ldconfig; fi

## Build in build-asan/ and run every test under ASan and UBSan
test-asan: deps
	$(call configure-once,$(ASAN_BUILD),asan,,$(value CMAKE_ARGS))
	$(call cmake-build,$(ASAN_BUILD),asan) -j $(JOBS)
	cd $(ASAN_BUILD) && $(FRESH_TEMP) test-asan ctest -j $(TEST_JOBS) --output-on-failure

## Run every test of the plain build
test-plain: build
	cd $(BUILD) && $(FRESH_TEMP) test-plain ctest -j $(TEST_JOBS) --output-on-failure

# The libFuzzer targets of tests/fuzz need clang, so they get their own folder.
fuzz-build: deps
	$(call configure-once,$(FUZZ_BUILD),fuzz,,$(value CMAKE_ARGS))
	$(call cmake-build,$(FUZZ_BUILD),fuzz) -j $(JOBS)

# A few seconds of each fuzz target over its seed corpus, as part of `make test`.
## Run each fuzz target for a few seconds (build-fuzz/, clang)
test-fuzz: fuzz-build
	cd $(FUZZ_BUILD) && $(FRESH_TEMP) test-fuzz ctest -L fuzz -j $(JOBS) --output-on-failure

# Every fuzz target for FUZZ_SECONDS (default 3 minutes), one after another,
# each in libFuzzer's fork mode over all $(JOBS) cores; each keeps its growing
# corpus in $(FUZZ_BUILD)/tests/fuzz/scratch/<target>-long.
## Run every fuzz target for FUZZ_SECONDS (default 180) on every core
fuzz: fuzz-build
	cd $(FUZZ_BUILD) && CFGCODEC_FUZZ_SECONDS=$(FUZZ_SECONDS) CFGCODEC_FUZZ_FORKS=$(JOBS) \
	  ctest -L fuzz -j 1 --output-on-failure; \
	  status=$$?; cat tests/fuzz/scratch/*-long/summary.txt; exit $$status

# CRC-32 and scramble micro-benchmarks (Google Benchmark, against zlib and
# libdeflate), then whole 1 GiB files against dd and cp and batches of small
# files against cp -r (bench/files.sh, which runs bench/many.sh; many.sh once
# more on a tmpfs, BENCH_TMPFS), a million files (bench/million.sh), in a
# build folder of their own. Figures and method: bench/README.md.
bench-build: deps
	$(call configure-once,$(BENCH_BUILD),bench,,$(value CMAKE_ARGS))
	$(call cmake-build,$(BENCH_BUILD),bench) -j $(JOBS)

## Build the benchmarks in build-bench/ and run them (many minutes)
bench: bench-build
	$(BENCH_BUILD)/bin/cfgcodec_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
	  --benchmark_report_aggregates_only=true --benchmark_min_time=0.2
	@base=; if [ -n $(call quote,$(BENCH_BASELINE)) ]; then \
	  base=$$(bash bench/baseline.sh $(call quote,$(BENCH_BASELINE)) $(call quote,$(BENCH_BASE_BUILD)) $(JOBS)) || exit 1; \
	fi; \
	echo "BASE_CLI=$$base bash bench/files.sh $(BENCH_BUILD)"; \
	BASE_CLI=$$base bash bench/files.sh $(BENCH_BUILD) || exit 1; \
	if [ -n $(call quote,$(BENCH_TMPFS)) ]; then \
	  echo TMPDIR=$(call quote,$(BENCH_TMPFS))" BASE_CLI=$$base bash bench/many.sh $(BENCH_BUILD)"; \
	  TMPDIR=$(call quote,$(BENCH_TMPFS)) BASE_CLI=$$base bash bench/many.sh $(BENCH_BUILD) || exit 1; \
	fi; \
	echo "BASE_CLI=$$base bash bench/million.sh $(BENCH_BUILD)"; \
	BASE_CLI=$$base bash bench/million.sh $(BENCH_BUILD)
	bash bench/settings.sh $(BENCH_BUILD)
	bash bench/merge.sh $(BENCH_BUILD)
	bash bench/lib.sh $(BENCH_BUILD)

# The plain suite runs on the package's own build (Release, Debian's
# hardening flags), which builds the tests too for it: the programs the
# tests start are then the very ones packed, and no second optimised build
# of the same sources is needed. It comes last so CTest's summary of it
# closes the output. (`make test-plain` runs the same suite in build/.)
## Install what is missing, build everything, run every test
test: test-asan
	$(MAKE) --no-print-directory test-fuzz
	$(MAKE) --no-print-directory test-wine
	$(MAKE) --no-print-directory test-package PACKAGE_TESTS=ON
	$(MAKE) --no-print-directory test-package-suite
	@$(wine-retries-line)

# Every test of $(PACKAGE_BUILD), built with PACKAGE_TESTS=ON by `make test`.
test-package-suite:
	@grep -qx 'CFGCODEC_BUILD_TESTS:BOOL=ON' $(call quote,$(PACKAGE_BUILD)/CMakeCache.txt) 2>/dev/null || \
	  { echo "test-package-suite: $(PACKAGE_BUILD) has no tests; build it with make package PACKAGE_TESTS=ON" >&2; exit 1; }
	cd $(PACKAGE_BUILD) && $(FRESH_TEMP) test-package-suite ctest -j $(TEST_JOBS) --output-on-failure

# The Debian package: the programs alone built in $(PACKAGE_BUILD)/ (Release,
# Debian's hardening flags, prefix /usr), packed by CPack into
# $(PACKAGE_BUILD)/ and checked there by tests/package/check-deb.sh (its
# contents and modes, its cfgcodec run from an unpacked copy, lintian; the
# machine's installed packages are untouched). Only a package that passes is
# copied to $(DEB_FILE), under a temporary name first, so the .deb reaches
# $(DIST)/ whole and checked or not at all.
## Build and check the Debian package dist/cfgcodec_<version>_<arch>.deb (build-package/)
package: deps-package
	@[ -n "$(PROJECT_VERSION)" ] || { echo "package: no project version found in CMakeLists.txt" >&2; exit 1; }
	$(call configure-once,$(PACKAGE_BUILD),package,$(PACKAGE_ARGS) -DCFGCODEC_BUILD_TESTS=$(call quote,$(PACKAGE_TESTS)),$(value CMAKE_ARGS))
	$(call cmake-build,$(PACKAGE_BUILD),package) -j $(JOBS)
	rm -f $(PACKAGE_BUILD)/*.deb
	cd $(PACKAGE_BUILD) && cpack -G DEB
	$(FRESH_TEMP) package bash tests/package/check-deb.sh $(PACKAGE_BUILD)/$(notdir $(DEB_FILE)) $(PROJECT_VERSION)
	@mkdir -p $(DIST) && tmp=$(DEB_FILE).tmp && \
	trap 'rm -f "$$tmp"' EXIT && trap 'exit 130' INT TERM HUP && \
	cp $(PACKAGE_BUILD)/$(notdir $(DEB_FILE)) "$$tmp" && mv "$$tmp" $(DEB_FILE)
	@echo "Package: $(DEB_FILE)"

# Part of `make test`. `package` checks every package it builds, so this is
# the same target under the name the test run uses.
## The same as package: build the Debian package and check it
test-package: package

## Install the package, open its window on Xvfb, remove it, check nothing is left (root)
package-check: package
	$(call install-missing,$(PACKAGE_CHECK_PACKAGES))
	bash tests/package/package-check.sh $(DEB_FILE) $(PROJECT_VERSION)

# Windows x86-64, cross-built with MinGW-w64 into $(WINDOWS_BUILD): the libraries,
# cfgcodec.exe and the native window program cfgcodec-gui.exe (Qt is not
# packaged for MinGW; CFGCODEC_BUILD_GUI is the Qt window's switch).
# GoogleTest and CLI11 for Windows go to $(WINDOWS_DEPS_PREFIX) once.
## Cross-build the Windows programs and tests in build-windows/
windows-build: deps-windows
	sh scripts/windows/windows-deps.sh $(WINDOWS_DEPS_PREFIX)
	$(call configure-once,$(WINDOWS_BUILD),windows,$(WINDOWS_ARGS),$(value WINDOWS_CMAKE_ARGS))
	$(call cmake-build,$(WINDOWS_BUILD),windows) -j $(JOBS)

# The tests labelled `wine`, each run under 64-bit Wine, by
# scripts/windows/wine-tests.sh: the wineserver is booted before CTest and
# stopped after it (see scripts/windows/wine-session.sh for why); the tests
# that need a server to themselves run one at a time in a second prefix
# beside the rest; a machine that cannot run Wine at all skips them with one
# line.
## Run the Windows test suite under Wine
test-wine: windows-build
	@rm -f $(WINE_RETRIES); status=0; \
	CFGCODEC_WINE_RETRIES=$(WINE_RETRIES) $(FRESH_TEMP) test-wine sh scripts/windows/wine-tests.sh $(call quote,$(WINDOWS_BUILD)) $(call quote,$(WINE_PREFIX)) $(TEST_JOBS) \
	  $(call quote,$(WINE_PREFIX_ALONE)) || status=$$?; \
	$(wine-retries-line); \
	exit $$status

# dist/cfgcodec-<version>-windows-x86_64.zip: what the install rules put in
# bin/ (stripped), the manual page as text, the Windows README.txt and LICENSE.txt; and
# dist/cfgcodec-<version>-windows-x86_64-setup.exe, a 64-bit installer of the
# same files with a Start-menu entry and an uninstaller (the test
# app_installer_wine installs and uninstalls one under Wine); and
# dist/cfgcodec-<version>-windows-x86_64.msi, the same again as a Windows
# Installer package for administrators (tested by app_msi_wine). With
# SIGN_PFX=FILE.pfx SIGN_PASS_FILE=FILE (and SIGN_TIMESTAMP_URL=URL for an
# RFC 3161 timestamp), both programs, the installer, its uninstaller and the
# MSI are signed (scripts/windows/windows-sign.sh; app_signing_wine).
## Build the Windows zip, installer and MSI in dist/
windows: windows-build
	@[ -n "$(PROJECT_VERSION)" ] || { echo "windows: no project version found in CMakeLists.txt" >&2; exit 1; }
	CFGCODEC_SIGN_PFX=$(call quote,$(SIGN_PFX)) CFGCODEC_SIGN_PASS_FILE=$(call quote,$(SIGN_PASS_FILE)) \
	CFGCODEC_SIGN_TIMESTAMP_URL=$(call quote,$(SIGN_TIMESTAMP_URL)) \
	sh scripts/windows/windows-package.sh $(WINDOWS_BUILD) $(DIST)/cfgcodec-$(PROJECT_VERSION)-windows-x86_64.zip \
	  packaging/windows/README.txt LICENSE \
	  $(DIST)/cfgcodec-$(PROJECT_VERSION)-windows-x86_64-setup.exe \
	  $(DIST)/cfgcodec-$(PROJECT_VERSION)-windows-x86_64.msi

# The README's pictures of the window, docs/window-linux.png and
# docs/window-windows.png, cut from the screenshots the end-to-end window
# tests save (on Xvfb, and under Wine).
## Refresh the window screenshots in docs/ from the end-to-end window tests
docs-screenshots: build windows-build
	sh scripts/docs-screenshots.sh $(BUILD) $(WINDOWS_BUILD) $(WINE_PREFIX) docs

# The default build folders and dist/ inside this file's folder, by fixed
# names: BUILD, DIST and the others may come from the environment or the
# command line, and rm -rf must not follow them (DIST=/tmp/v, BUILD=/). A
# folder given another name is its owner's to remove.
override CLEAN_FOLDERS := build build-asan build-fuzz build-gui build-bench build-package build-windows dist
## Remove the default build folders and dist/ (others named with BUILD=... stay)
clean:
	$(if $(word 2,$(PROJECT_DIR)),$(error clean: cannot tell this Makefile's folder, its path holds a blank))
	cd '$(subst ','\'',$(PROJECT_DIR))' && rm -rf -- $(CLEAN_FOLDERS)
