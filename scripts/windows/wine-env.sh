# Sourced by wine-run.sh, wine-session.sh and the Windows window tests
# (tests/app/win32/WineTest.sh): the one Wine prefix they all use and the
# environment every Wine program of the build runs in. POSIX sh.

wine_loader=/usr/lib/wine/wine64
# Debian's /usr/bin/wineserver forces -p0 (exit with the last client); the
# server itself is called instead.
wine_server=/usr/lib/wine/wineserver64

# Sets `prefix`: CFGCODEC_WINEPREFIX when set, else DIR, made absolute (Wine
# refuses a relative prefix). Without either it says so, naming SCRIPT, and
# exits with STATUS.
#   wine_choose_prefix SCRIPT DIR STATUS
wine_choose_prefix() {
  prefix=${CFGCODEC_WINEPREFIX:-$2}
  if [ -z "$prefix" ]; then
    echo "$1: no Wine prefix: pass --wineprefix=DIR or set CFGCODEC_WINEPREFIX" >&2
    exit "$3"
  fi
  case $prefix in
    /*) ;;
    *) prefix=$PWD/$prefix ;;
  esac
}

# Exports the environment for `prefix`: 64-bit, no debug chatter in test
# output, no offers to install Mono or Gecko; EXTRA is added to the DLL
# overrides.
#   wine_export_environment [EXTRA]
wine_export_environment() {
  export WINEPREFIX="$prefix"
  export WINEARCH=win64
  export WINELOADER="$wine_loader"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=${1:+;$1}"
}

# Wine's desktop process belongs to the display of the program that started
# it, and ends some time after that display is gone. While one from an
# earlier test still stands, windows on a new display cannot be made (the
# program runs, but its windows never appear). Waits until no desktop
# process of `prefix` is left; status 1 when one still stands after SECONDS.
#   wine_wait_for_earlier_desktops SECONDS
wine_wait_for_earlier_desktops() {
  wine_deadline=$(( $(date +%s) + $1 ))
  while wine_desktop_left; do
    [ "$(date +%s)" -lt "$wine_deadline" ] || return 1
    sleep 0.2
  done
}

# Ends the desktop processes of `prefix` and waits up to five seconds for
# them to go.
wine_end_desktops() {
  for wine_pid in $(wine_desktops); do
    kill "$wine_pid" 2>/dev/null
  done
  wine_wait_for_earlier_desktops 5
}

wine_desktops() {
  for wine_pid in $(pgrep -f 'explorer.exe /desktop'); do
    if tr '\0' '\n' < "/proc/$wine_pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$prefix"; then
      echo "$wine_pid"
    fi
  done
}

wine_desktop_left() {
  [ -n "$(wine_desktops)" ]
}
