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
. "$(dirname "$0")/wine-env.sh"

dir=
case ${1-} in
  --wineprefix=*) dir=${1#--wineprefix=}; shift ;;
esac
wine_choose_prefix wine-run.sh "$dir" 125
if [ $# -eq 0 ]; then
  echo "usage: wine-run.sh [--wineprefix=DIR] PROGRAM [ARGS...]" >&2
  exit 125
fi
if [ ! -x "$wine_loader" ]; then
  echo "wine-run.sh: $wine_loader is missing (install wine64)" >&2
  exit 125
fi

wine_export_environment
exec "$wine_loader" "$@"
