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
#
# Under load Wine itself now and then fails to start a process, before
# anything of the program ran. That says nothing about the program, so such
# a run is started once more, here and nowhere else, and only when Wine said
# so (a line of its loader: "wine: could not load ...", "wine: failed to
# start ...", "wine: could not exec ...", "wine client error:"). A test
# program that had to start one of its own children again says so with a
# line beginning "wine-run: retried:" (ProgramRunnerWin.cpp). A run that
# failed having written nothing at all, on either stream, is taken for one
# Wine did not start too: every test program prints before it does anything
# (GoogleTest's "Running main() from ..."), and now and then under load a run
# ends at once with no output and no word from Wine. Either way, with
# CFGCODEC_WINE_RETRIES naming a file, the program and its arguments are added
# to it as one line, so that `make test-wine` can name every run that needed
# a retry. A failed run that wrote nothing on standard error gets a line with
# its exit status.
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
retries=${CFGCODEC_WINE_RETRIES-}
if [ -z "$retries" ]; then
  exec "$wine_loader" "$@"
fi

# Both streams are kept aside to be read, then passed on.
errors=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX") || exit 125
output=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX") || { rm -f "$errors"; exit 125; }
trap 'rm -f "$errors" "$output"' EXIT
trap 'exit 130' INT TERM HUP
# The run's name in the list: the program's file name and its arguments.
record() {
  printf '%s' "${1##*/}" >>"$retries"
  shift
  [ $# -eq 0 ] || printf ' %s' "$@" >>"$retries"
  printf '\n' >>"$retries"
}
started_by_wine() {
  grep -Eq '^(wine: (could not load|failed to start|could not exec)|wine client error:)' "$errors" ||
    { [ ! -s "$output" ] && [ ! -s "$errors" ]; }
}
run() {
  "$wine_loader" "$@" >"$output" 2>"$errors"
  status=$?
  cat "$output"
  cat "$errors" >&2
}

run "$@"
if [ "$status" -ne 0 ] && started_by_wine; then
  if [ ! -s "$output" ] && [ ! -s "$errors" ]; then
    echo "wine-run.sh: ${1##*/} ended with status $status before writing anything; started once more" >&2
  else
    echo "wine-run.sh: Wine failed to start $1; started once more" >&2
  fi
  record "$@"
  run "$@"
fi
if grep -q '^wine-run: retried:' "$errors"; then
  record "$@"
fi
# A run that failed without a word on standard error says at least how it
# ended: now and then under load a test ends at once with no output at all,
# and its status is the one clue to whether Wine or the program ended it.
if [ "$status" -ne 0 ] && [ ! -s "$errors" ]; then
  echo "wine-run.sh: ${1##*/} ended with status $status and wrote nothing on standard error" >&2
fi
exit "$status"
