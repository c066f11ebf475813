#!/bin/sh
# Boots and stops the wineserver that cross-built tests run in, outside CTest.
#
#   wine-session.sh start|stop [--wineprefix=DIR]
#   wine-session.sh with-temp [--wineprefix=DIR] COMMAND [ARGS...]
#
# A wineserver, and the Wine services it starts with the first program, keep
# the standard output and error they were started with open. Started by a test,
# that is the test's pipe to CTest, which then waits forever. So the server is
# started here, persistent and detached, and one program boots the prefix with
# everything on /dev/null; the tests then only join it. `stop` ends the server
# and waits until it is gone.
#
# `with-temp` runs COMMAND with the prefix's TEMP and TMP, where Windows
# programs keep their temporary files, set to $TMPDIR (Wine reads them from
# the registry and ignores the Unix ones), and sets them back to the
# prefix's own folder after it; its status is COMMAND's. So the temporary
# files of the Windows tests land in the folder of the run, which checks it
# (scripts/fresh-temp.sh), and not in a prefix that outlives it.
#
# The prefix is chosen as in wine-run.sh (CFGCODEC_WINEPREFIX wins over DIR).
# `start` exits 3 when this machine cannot run 64-bit Wine at all (no loader,
# or `cmd /c exit` fails), 1 on other failures, 0 once Wine is ready.
set -u
. "$(dirname "$0")/wine-env.sh"

usage() {
  echo "usage: wine-session.sh start|stop [--wineprefix=DIR]" >&2
  echo "       wine-session.sh with-temp [--wineprefix=DIR] COMMAND [ARGS...]" >&2
  exit 2
}

[ $# -ge 1 ] || usage
action=$1
shift
dir=
case ${1-} in
  --wineprefix=*) dir=${1#--wineprefix=}; shift ;;
  '') ;;
  *) [ "$action" = with-temp ] || usage ;;
esac
wine_choose_prefix wine-session.sh "$dir" 2
wine_export_environment

case $action in
  start)
    if [ ! -x "$wine_loader" ] || [ ! -x "$wine_server" ]; then
      echo "wine-session.sh: 64-bit Wine is not installed ($wine_loader, $wine_server)" >&2
      exit 3
    fi
    # The server needs its prefix folder to exist; the first program fills it.
    mkdir -p "$prefix" || exit 1
    # Fails harmlessly when a server for this prefix is already running
    # (`wineserver -w` then waits for it, and the timeout ends the wait).
    booted=yes
    timeout 1 "$wine_server" -w </dev/null >/dev/null 2>&1 || booted=
    setsid "$wine_server" -p </dev/null >/dev/null 2>&1
    # Creating a prefix takes seconds; a hang is a broken Wine, not a slow one.
    timeout 300 "$wine_loader" cmd /c exit </dev/null >/dev/null 2>&1
    status=$?
    if [ $status -ne 0 ]; then
      "$wine_server" -k </dev/null >/dev/null 2>&1
      echo "wine-session.sh: 64-bit Wine cannot run a program here (cmd /c exit gave status $status)" >&2
      exit 3
    fi
    # That first program of a new server started Wine's desktop process
    # without a display. It would stand for half a minute, and while it
    # does no window can be made on a display (wine_wait_for_earlier_desktops),
    # so the first window test would wait for it or give up: it is of no
    # use, end it. A server that ran already keeps its desktops.
    [ -z "$booted" ] || wine_end_desktops
    # The window's font. A fresh prefix lacks it, and the substitute Wine
    # draws instead is wider, which cuts off the ends of captions.
    fonts="$prefix/drive_c/windows/Fonts"
    for font in /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf; do
      if [ -f "$font" ] && [ -d "$fonts" ] && [ ! -f "$fonts/$(basename "$font")" ]; then
        cp "$font" "$fonts/" || exit 1
      fi
    done
    ;;
  with-temp)
    [ $# -ge 1 ] || usage
    [ -n "${TMPDIR-}" ] || { echo "wine-session.sh: with-temp needs TMPDIR" >&2; exit 2; }
    case $TMPDIR in
      /*) ;;
      *) echo "wine-session.sh: TMPDIR is not an absolute path: $TMPDIR" >&2; exit 2 ;;
    esac
    # Wine's drive Z: is the Unix root.
    windows_temp="Z:$(printf '%s' "$TMPDIR" | tr / '\\')"
    set_temp() {
      for variable in TEMP TMP; do
        "$wine_loader" reg add 'HKCU\Environment' /v "$variable" /t "$1" /d "$2" /f </dev/null >/dev/null 2>&1 ||
          { echo "wine-session.sh: cannot set $variable in the Wine prefix $prefix" >&2; return 1; }
      done
    }
    set_temp REG_SZ "$windows_temp" || exit 1
    "$@"
    status=$?
    # The value a fresh prefix has.
    set_temp REG_EXPAND_SZ '%USERPROFILE%\Temp' || exit 1
    exit $status
    ;;
  stop)
    # -k fails when no server runs, which is what stop wants anyway.
    "$wine_server" -k </dev/null >/dev/null 2>&1
    "$wine_server" -w </dev/null >/dev/null 2>&1
    # The server leaves its socket folder behind, $TMPDIR/wine-XXXXXX, named
    # in the prefix; once the server is gone it is of no more use.
    socket_folder=$(cat "$prefix/wineserver" 2>/dev/null)
    case $socket_folder in
      wine-??????)
        folder=${TMPDIR:-/tmp}/$socket_folder
        if [ -d "$folder" ] && [ ! -L "$folder" ] && [ -O "$folder" ]; then
          rm -rf -- "$folder"
        fi
        ;;
    esac
    exit 0
    ;;
  *) usage ;;
esac
