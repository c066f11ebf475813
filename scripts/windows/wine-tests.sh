#!/bin/sh
# The Windows suite under Wine, as `make test-wine` runs it: boots the
# wineserver, runs CTest's `wine` tests in BUILD_DIR with JOBS at once, each
# once (a test that fails is never run again; wine-run.sh starts a program
# once more only when Wine's own loader failed, and names it in the file
# CFGCODEC_WINE_RETRIES, when set) and stops the server whatever happened. A machine that cannot run
# 64-bit Wine at all skips them with one line and status 0.
#
#   wine-tests.sh BUILD_DIR WINE_PREFIX JOBS [ALONE_PREFIX]
#
# With ALONE_PREFIX, the tests labelled wine-alone (they restart their
# wineserver, type into its foreground window or install into fixed folders,
# so nothing else may run in their prefix meanwhile) run there, one after
# another, while the others run in WINE_PREFIX: two servers side by side
# instead of the whole suite waiting for each of them. Their CTest run is
# that of their folder, tests/app/win32, so the two runs keep separate logs;
# its output follows the other run's. They get a temporary folder of their
# own, wine-alone.XXXXXX in $TMPDIR, removed after them when they left it empty, as
# the installers' tests check that the uninstallers leave nothing in theirs. Without ALONE_PREFIX, or when
# CFGCODEC_WINEPREFIX names one prefix for everything, all run in one.
#
# Run it inside scripts/fresh-temp.sh: the server keeps its socket folder in
# $TMPDIR, so the server, the tests and their Windows programs (whose TEMP and
# TMP `wine-session.sh with-temp` points there) all share the run's folder.
set -u
[ $# = 3 ] || [ $# = 4 ] || { echo "usage: wine-tests.sh BUILD_DIR WINE_PREFIX JOBS [ALONE_PREFIX]" >&2; exit 2; }
build=$1 prefix=$2 jobs=$3 alone=${4-}
[ -z "${CFGCODEC_WINEPREFIX-}" ] || alone=
session=$(cd "$(dirname "$0")" && pwd)/wine-session.sh || exit 1
alone_tests=$build/tests/app/win32

# start PREFIX TEMP: boots its server, whose socket folder goes into TEMP;
# exits 0 with the reason when Wine cannot run here at all.
start() {
  reason=$(TMPDIR=$2 sh "$session" start --wineprefix="$1" 2>&1)
  status=$?
  if [ $status = 3 ]; then
    echo "test-wine: skipped, this machine cannot run 64-bit Wine: $reason"
    stop_all
    exit 0
  elif [ $status != 0 ]; then
    echo "$reason" >&2
    stop_all
    exit $status
  fi
}

stop_all() {
  sh "$session" stop --wineprefix="$prefix"
  if [ -n "$alone" ]; then
    TMPDIR=$alone_temp sh "$session" stop --wineprefix="$alone"
    rmdir "$alone_temp" 2>/dev/null
  fi
}

[ -d "$alone_tests" ] || alone=
if [ -n "$alone" ]; then
  alone_temp=$(mktemp -d "${TMPDIR:-/tmp}/wine-alone.XXXXXX") || exit 1
fi
start "$prefix" "${TMPDIR:-/tmp}"
[ -z "$alone" ] || start "$alone" "$alone_temp"
trap 'stop_all; exit 130' INT TERM HUP

if [ -z "$alone" ]; then
  (cd "$build" && sh "$session" with-temp --wineprefix="$prefix" \
     ctest -L wine --no-tests=error -j "$jobs" --output-on-failure)
  status=$?
  stop_all
  exit $status
fi

alone_log=$alone_tests/wine-alone.log
(cd "$alone_tests" && TMPDIR=$alone_temp sh "$session" with-temp --wineprefix="$alone" \
   ctest -L wine-alone --no-tests=error --output-on-failure) >"$alone_log" 2>&1 &
alone_run=$!
(cd "$build" && sh "$session" with-temp --wineprefix="$prefix" \
   ctest -L wine -LE wine-alone --no-tests=error -j "$jobs" --output-on-failure)
status=$?
wait $alone_run
alone_status=$?
echo "test-wine: the tests with a wineserver to themselves, in $alone:"
cat "$alone_log"
stop_all
[ $status != 0 ] || status=$alone_status
exit $status
