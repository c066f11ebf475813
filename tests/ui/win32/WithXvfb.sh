#!/bin/sh
# Runs one command with DISPLAY on an X server of its own (Xvfb), which it
# stops afterwards, and passes the command's exit status through. Wine makes
# windows only on a display, so the native window's tests run under this.
#
#   WithXvfb.sh COMMAND [ARGS...]
set -u
. "$(dirname "$0")/../../../scripts/windows/wine-env.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/cfgcodec-xvfb-XXXXXX") || exit 125
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkfifo "$work/display" || exit 125
# Xvfb picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
display=$(timeout 20 head -n 1 "$work/display") || display=
if [ -z "$display" ]; then
  echo "WithXvfb.sh: Xvfb did not start: $(cat "$work/xvfb.log")" >&2
  exit 125
fi
# An earlier test's Wine desktop process must be gone before windows can be
# made on this display (see wine_wait_for_earlier_desktops).
prefix=${CFGCODEC_WINEPREFIX:-}
for arg in "$@"; do
  case $arg in --wineprefix=*) [ -n "$prefix" ] || prefix=${arg#--wineprefix=} ;; esac
done
if [ -n "$prefix" ] && ! wine_wait_for_earlier_desktops 30; then
  echo "WithXvfb.sh: an earlier Wine desktop process did not end" >&2
  exit 125
fi
DISPLAY=":$display" "$@"
