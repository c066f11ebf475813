#!/usr/bin/env bash
# The library as an outside project meets it: installed into two scratch
# prefixes with `cmake --install --prefix`, a C program is built against one
# with pkg-config and against the other with find_package, and run. Then the
# library's built-in key is its own: with CFGCODEC_KEY=zz set, which the
# command line refuses, the program's encode equals the command line's
# without it.
#   outside-project.sh BUILD_DIR OUTSIDE_SOURCE CFGCODEC VERSION
set -euo pipefail
build=$1 source=$2 cli=$3 version=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/cfgcodec-outside.XXXXXX")
trap 'rm -rf "$work"' EXIT

stage() {
  local prefix=$1 component
  for component in library library-dev; do
    cmake --install "$build" --prefix "$prefix" --component "$component" >"$work/install.log" 2>&1 ||
      { cat "$work/install.log" >&2; exit 1; }
  done
}
stage "$work/one"
stage "$work/two"

# pkg-config, as the documents show it.
pc=$(find "$work/one" -name cfgcodec.pc)
[[ -n $pc ]] || { echo "no cfgcodec.pc installed" >&2; exit 1; }
export PKG_CONFIG_PATH=${pc%/*}
[[ $(pkg-config --modversion cfgcodec) == "$version" ]] || { echo "pkg-config: not version $version" >&2; exit 1; }
# shellcheck disable=SC2046  # pkg-config's words are meant to be split
cc -std=c99 -Wall -Wextra -pedantic -Werror -o "$work/by-pkg-config" "$source/roundtrip.c" \
  $(pkg-config --cflags --libs cfgcodec)
libdir=$(pkg-config --variable=libdir cfgcodec)
mkdir "$work/run-pkg-config"
LD_LIBRARY_PATH=$libdir "$work/by-pkg-config" "$work/run-pkg-config"

# find_package, from the other prefix alone.
cmake -S "$source" -B "$work/by-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$work/two" >"$work/cmake.log" 2>&1 ||
  { cat "$work/cmake.log" >&2; exit 1; }
cmake --build "$work/by-cmake" >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }
grep -q "$work/two/" "$work/by-cmake/CMakeCache.txt" || { echo "find_package found another copy" >&2; exit 1; }
mkdir "$work/run-cmake"
"$work/by-cmake/roundtrip" "$work/run-cmake"

# The host's CFGCODEC_KEY is nothing to the library.
printf '[Net]\nTimeout=30\n' >"$work/plain.ini"
CFGCODEC_KEY=zz LD_LIBRARY_PATH=$libdir "$work/by-pkg-config" encode "$work/plain.ini" "$work/by-library.ini"
env -u CFGCODEC_KEY "$cli" encode "$work/plain.ini" -o "$work/by-cli.ini"
cmp "$work/by-library.ini" "$work/by-cli.ini"
echo "outside project: pkg-config and find_package builds round-trip; CFGCODEC_KEY left alone"
