#!/bin/sh
# Runs one cross-built Windows program under 64-bit Wine and passes its exit
# status through; CMake's CMAKE_CROSSCOMPILING_EMULATOR (the MinGW toolchain
# file) puts this in front of every test command.
#
#   wine-run.sh [--wineprefix=DIR] PROGRAM.exe [ARGS...]
#
# The Wine prefix is CFGCODEC_WINEPREFIX from the environment if set, else DIR
# (the toolchain passes its build folder's), never the user's own ~/.wine.
# Under CTest, boot Wine first with wine-session.sh: a wineserver started by a
# test would keep that test's output pipe open and CTest would wait forever.
set -u

prefix=
case ${1-} in
  --wineprefix=*) prefix=${1#--wineprefix=}; shift ;;
esac
if [ -n "${CFGCODEC_WINEPREFIX-}" ]; then
  prefix=$CFGCODEC_WINEPREFIX
fi
if [ -z "$prefix" ]; then
  echo "wine-run.sh: no Wine prefix: pass --wineprefix=DIR or set CFGCODEC_WINEPREFIX" >&2
  exit 125
fi
if [ $# -eq 0 ]; then
  echo "usage: wine-run.sh [--wineprefix=DIR] PROGRAM [ARGS...]" >&2
  exit 125
fi
# Wine refuses a relative prefix.
case $prefix in
  /*) ;;
  *) prefix=$PWD/$prefix ;;
esac

loader=/usr/lib/wine/wine64
if [ ! -x "$loader" ]; then
  echo "wine-run.sh: $loader is missing (install wine64)" >&2
  exit 125
fi

export WINEPREFIX="$prefix"
export WINEARCH=win64
export WINELOADER="$loader"
# No debug chatter in test output, and no offers to install Mono or Gecko.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
exec "$loader" "$@"
