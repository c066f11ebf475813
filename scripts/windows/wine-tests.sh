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
# so nothing else may run in their prefix meanwhile) run in two lanes while
# the others run in WINE_PREFIX: those labelled wine-alone-2 one after
# another in ALONE_PREFIX-2, the rest one after another in ALONE_PREFIX.
# Three servers side by side instead of the whole suite waiting for each of
# them. Each lane's CTest run is that of a folder of its own (tests/app for
# the first, tests/app/win32 for the second, where those tests are), so the
# runs keep separate logs; their output follows the other run's. Each lane
# gets a temporary folder of its own, wine-alone.XXXXXX in $TMPDIR, removed
# after it when it was left empty, as the installers' tests check that the
# uninstallers leave nothing in theirs. Without ALONE_PREFIX, or when
# CFGCODEC_WINEPREFIX names one prefix for everything, all run in one.
#
# Run it inside scripts/fresh-temp.sh: the server keeps its socket folder in
# $TMPDIR, so the server, the tests and their Windows programs (whose TEMP and
# TMP `wine-session.sh with-temp` points there) all share the run's folder.
set -u
[ $# = 3 ] || [ $# = 4 ] || { echo "usage: wine-tests.sh BUILD_DIR WINE_PREFIX JOBS [ALONE_PREFIX]" >&2; exit 2; }
build=$1 prefix=$2 jobs=$3 alone=${4-}
[ -z "${CFGCODEC_WINEPREFIX-}" ] || alone=
[ -d "$build/tests/app/win32" ] || alone=
session=$(cd "$(dirname "$0")" && pwd)/wine-session.sh || exit 1
temp=${TMPDIR:-/tmp}

# The lanes: a prefix, the folder CTest runs in, its label options, and a
# temporary folder (made below).
lane1_prefix=$alone lane1_dir=$build/tests/app lane1_temp=
lane2_prefix=$alone-2 lane2_dir=$build/tests/app/win32 lane2_temp=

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
  [ -n "$alone" ] || return 0
  for lane in 1 2; do
    eval "lane_prefix=\$lane${lane}_prefix lane_temp=\$lane${lane}_temp"
    [ -n "$lane_temp" ] || continue
    TMPDIR=$lane_temp sh "$session" stop --wineprefix="$lane_prefix"
    rmdir "$lane_temp" 2>/dev/null
  done
}

if [ -n "$alone" ]; then
  lane1_temp=$(mktemp -d "$temp/wine-alone.XXXXXX") || exit 1
  lane2_temp=$(mktemp -d "$temp/wine-alone.XXXXXX") || { rmdir "$lane1_temp"; exit 1; }
fi
start "$prefix" "$temp"
if [ -n "$alone" ]; then
  start "$lane1_prefix" "$lane1_temp"
  start "$lane2_prefix" "$lane2_temp"
fi
trap 'stop_all; exit 130' INT TERM HUP

if [ -z "$alone" ]; then
  (cd "$build" && sh "$session" with-temp --wineprefix="$prefix" \
     ctest -L wine --no-tests=error -j "$jobs" --output-on-failure)
  status=$?
  stop_all
  exit $status
fi

# run_lane DIR PREFIX TEMP LOG CTEST-LABEL-OPTIONS...: one lane, in the background.
run_lane() {
  lane_dir=$1 lane_prefix=$2 lane_temp=$3 lane_log=$4
  shift 4
  (cd "$lane_dir" && TMPDIR=$lane_temp sh "$session" with-temp --wineprefix="$lane_prefix" \
     ctest "$@" --no-tests=error --output-on-failure) >"$lane_log" 2>&1 &
}
run_lane "$lane1_dir" "$lane1_prefix" "$lane1_temp" "$lane1_dir/wine-alone.log" -L wine-alone -LE wine-alone-2
lane1_run=$!
run_lane "$lane2_dir" "$lane2_prefix" "$lane2_temp" "$lane2_dir/wine-alone.log" -L wine-alone-2
lane2_run=$!
(cd "$build" && sh "$session" with-temp --wineprefix="$prefix" \
   ctest -L wine -LE wine-alone --no-tests=error -j "$jobs" --output-on-failure)
status=$?
wait $lane1_run
lane1_status=$?
wait $lane2_run
lane2_status=$?
echo "test-wine: the tests with a wineserver to themselves, in $lane1_prefix:"
cat "$lane1_dir/wine-alone.log"
echo "test-wine: the tests with a wineserver to themselves, in $lane2_prefix:"
cat "$lane2_dir/wine-alone.log"
stop_all
[ $status != 0 ] || status=$lane1_status
[ $status != 0 ] || status=$lane2_status
exit $status
