#!/bin/sh
# Fills a prefix with the libraries a Windows cross build needs and Debian
# does not ship for MinGW: GoogleTest built from Debian's sources
# (/usr/src/googletest) with cmake/mingw-w64-x86_64.cmake, static, and the
# headers and CMake packages of CLI11 and nlohmann-json. zlib comes from
# libz-mingw-w64-dev.
#
#   windows-deps.sh PREFIX
#
# CLI11 and nlohmann-json are copied rather than used in place: their stock
# package configs derive
# their include folder from where they lie, so under /usr they add /usr/include
# and Linux libc headers would shadow MinGW's. Copied to PREFIX/share/cmake they
# point at PREFIX/include.
#
# Does nothing when PREFIX was already filled from the same package versions,
# toolchain file and script; otherwise starts it afresh.
set -eu

if [ $# -ne 1 ]; then
  echo "usage: windows-deps.sh PREFIX" >&2
  exit 2
fi
case $1 in
  /*) prefix=$1 ;;
  *) prefix=$PWD/$1 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
# The toolchain file stays with the CMake files, two folders up.
toolchain=$(cd "$here/../../cmake" && pwd)/mingw-w64-x86_64.cmake

# What the prefix was made from; any change rebuilds it.
stamp_text=$(
  dpkg-query -W googletest libcli11-dev nlohmann-json3-dev g++-mingw-w64-x86-64-posix cmake 2>&1
  sha256sum "$toolchain" "$here/windows-deps.sh" | cut -d' ' -f1
)
stamp=$prefix/.windows-deps-stamp
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$stamp_text" ]; then
  echo "windows-deps: $prefix is up to date"
  exit 0
fi

for f in /usr/src/googletest/CMakeLists.txt /usr/include/CLI/CLI.hpp \
         /usr/share/cmake/CLI11/CLI11Config.cmake /usr/include/nlohmann/json.hpp \
         /usr/share/cmake/nlohmann_json/nlohmann_jsonConfig.cmake; do
  if [ ! -f "$f" ]; then
    echo "windows-deps: $f is missing (make deps-windows installs googletest, libcli11-dev and nlohmann-json3-dev)" >&2
    exit 1
  fi
done

rm -rf "$prefix"
work=$prefix.build
rm -rf "$work"
mkdir -p "$prefix"

echo "windows-deps: building GoogleTest for Windows into $prefix"
# The emulator is not needed to build GoogleTest, but its prefix must not land
# in the source tree's /usr/src: give it the scratch folder.
cmake -S /usr/src/googletest -B "$work" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCFGCODEC_WINEPREFIX="$work/wine-prefix" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DBUILD_SHARED_LIBS=OFF \
  -DBUILD_GMOCK=ON \
  -DINSTALL_GTEST=ON >"$work.log" 2>&1 || { cat "$work.log" >&2; exit 1; }
cmake --build "$work" >>"$work.log" 2>&1 || { cat "$work.log" >&2; exit 1; }
cmake --install "$work" >>"$work.log" 2>&1 || { cat "$work.log" >&2; exit 1; }
rm -rf "$work" "$work.log"

echo "windows-deps: copying CLI11 into $prefix"
mkdir -p "$prefix/include" "$prefix/share/cmake"
cp -R /usr/include/CLI "$prefix/include/"
cp -R /usr/share/cmake/CLI11 "$prefix/share/cmake/"
echo "windows-deps: copying nlohmann-json into $prefix"
cp -R /usr/include/nlohmann "$prefix/include/"
cp -R /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"

# Last, so an interrupted run starts afresh next time.
printf '%s\n' "$stamp_text" >"$stamp"
echo "windows-deps: done"
