#!/bin/sh
# The Windows suite under Wine, as `make test-wine` runs it: boots the
# wineserver, runs CTest's `wine` tests in BUILD_DIR with JOBS at once, each
# once (a test that fails is never run again; wine-run.sh starts a program
# once more only when Wine's own loader failed, and names it in the file
# CFGCODEC_WINE_RETRIES, when set) and stops the server whatever happened. A machine that cannot run
# 64-bit Wine at all skips them with one line and status 0.
#
#   wine-tests.sh BUILD_DIR WINE_PREFIX JOBS
#
# Run it inside scripts/fresh-temp.sh: the server keeps its socket folder in
# $TMPDIR, so the server, the tests and their Windows programs (whose TEMP and
# TMP `wine-session.sh with-temp` points there) all share the run's folder.
set -u
[ $# = 3 ] || { echo "usage: wine-tests.sh BUILD_DIR WINE_PREFIX JOBS" >&2; exit 2; }
build=$1 prefix=$2 jobs=$3
session=$(cd "$(dirname "$0")" && pwd)/wine-session.sh || exit 1

reason=$(sh "$session" start --wineprefix="$prefix" 2>&1)
status=$?
if [ $status = 3 ]; then
  echo "test-wine: skipped, this machine cannot run 64-bit Wine: $reason"
  exit 0
elif [ $status != 0 ]; then
  echo "$reason" >&2
  exit $status
fi
trap 'sh "$session" stop --wineprefix="$prefix"; exit 130' INT TERM HUP
(cd "$build" && sh "$session" with-temp --wineprefix="$prefix" \
   ctest -L wine --no-tests=error -j "$jobs" --output-on-failure)
status=$?
sh "$session" stop --wineprefix="$prefix"
exit $status
