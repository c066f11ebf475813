#!/usr/bin/env bash
# Installs the Debian package on this machine, uses it as a person would and
# removes it again: dpkg -i, cfgcodec --version from the PATH, the bash
# completion as bash-completion loads it, the window opened on Xvfb and
# closed the way a window manager's close button does, then dpkg -r and a
# check that every file and folder of the package is gone (folders other
# packages share excepted) and that dpkg calls it not installed. The package
# is removed again whatever step fails. A machine with a cfgcodec package
# installed already is left alone.
#
#   package-check.sh PACKAGE.deb VERSION       (as root)
set -uo pipefail

# The window step, run by this script inside xvfb-run:
#   package-check.sh --window SCRATCH_DIR
if [[ ${1-} == --window ]]; then
  cd "$2" || exit 1
  /usr/bin/cfgcodec-gui &
  gui=$!
  trap 'kill "$gui" 2>/dev/null' EXIT
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Form1$' | head -n 1)
  if [[ -z $window ]]; then
    echo "the window did not show within 30 seconds"
    exit 1
  fi
  echo "window $window is shown"
  # No window manager runs on Xvfb: send the WM_DELETE_WINDOW message its
  # close button would send, through libX11.
  python3 - "$window" <<'EOF' || exit 1
import ctypes, ctypes.util, sys

x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]

class Event(ctypes.Union):  # XEvent: 24 longs whatever the member
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
event = Event()
event.xclient.type = 33  # ClientMessage
event.xclient.window = int(sys.argv[1])
event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
if not x11.XSendEvent(display, event.xclient.window, 0, 0, ctypes.byref(event)):
    sys.exit("the close request could not be sent")
x11.XSync(display, 0)
x11.XCloseDisplay(display)
EOF
  if ! timeout 30 tail --pid="$gui" -f /dev/null; then
    echo "the window was asked to close but the program still runs after 30 seconds"
    exit 1
  fi
  wait "$gui"
  status=$?
  trap - EXIT
  echo "the program ended with status $status after its window was closed"
  exit "$status"
fi

if (($# != 2)); then
  echo "usage: package-check.sh PACKAGE.deb VERSION" >&2
  exit 2
fi
deb=$(realpath "$1") version=$2
[[ -f $deb ]] || { echo "package-check: $1: no such file" >&2; exit 1; }
if [[ $(id -u) != 0 ]]; then
  echo "package-check: installing a package needs root. Run as root:"
  echo "  bash $(realpath "$0") $deb $version"
  exit 1
fi

status_of() { dpkg-query -W -f='${db:Status-Status}' cfgcodec 2>/dev/null || echo not-installed; }
before=$(status_of)
if [[ $before != not-installed ]]; then
  echo "package-check: a cfgcodec package is on this machine already ($before," \
       "$(dpkg-query -W -f='${Version}' cfgcodec)); it is left alone. Remove it first (dpkg -r cfgcodec) to run this check." >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/cfgcodec-package-check.XXXXXX")
# Whatever happens, the package goes again: a failed install leaves it
# half-installed, which --purge removes as well.
restore() {
  if [[ $(status_of) != not-installed ]]; then
    echo "package-check: removing the package again"
    dpkg --purge cfgcodec >/dev/null || echo "package-check: dpkg --purge cfgcodec failed; remove it by hand" >&2
  fi
  rm -rf "$work"
}
trap restore EXIT
trap 'exit 130' INT TERM

passed=0 failed=0
pass() { passed=$((passed + 1)); echo "ok: $1"; }
fail() { failed=$((failed + 1)); echo "FAIL: $1"; }

if dpkg -i "$deb" >"$work/dpkg-i.log" 2>&1; then
  pass "dpkg -i $(basename "$deb")"
else
  fail "dpkg -i $(basename "$deb")"
  sed 's/^/  /' "$work/dpkg-i.log"
  echo "package-check: $passed passed, $failed failed"
  exit 1
fi
dpkg -L cfgcodec >"$work/files"

line=$(cd "$work" && cfgcodec --version 2>&1)
if [[ $(command -v cfgcodec) == /usr/bin/cfgcodec && $line == "cfgcodec $version" ]]; then
  pass "cfgcodec --version from the PATH: $line"
else
  fail "cfgcodec --version from the PATH ($(command -v cfgcodec)): $line"
fi

# bash-completion finds the completion by the command's name on first use.
loaded=$(bash -c 'source /usr/share/bash-completion/bash_completion &&
                  _completion_loader cfgcodec; complete -p cfgcodec' 2>&1)
if [[ $loaded == "complete -F _cfgcodec cfgcodec" ]]; then
  pass "bash-completion loads the completion: $loaded"
else
  fail "bash-completion does not load the completion: $loaded"
fi

mkdir "$work/window"
if xvfb-run -a bash "$0" --window "$work/window" >"$work/window.log" 2>&1; then
  pass "the window opens on Xvfb and its program ends with status 0 when it is closed"
  sed 's/^/  /' "$work/window.log"
else
  fail "the window on Xvfb"
  sed 's/^/  /' "$work/window.log"
fi

if dpkg -r cfgcodec >"$work/dpkg-r.log" 2>&1; then
  pass "dpkg -r cfgcodec"
else
  fail "dpkg -r cfgcodec"
  sed 's/^/  /' "$work/dpkg-r.log"
fi
after=$(status_of)
if [[ $after == not-installed ]]; then
  pass "dpkg reports cfgcodec not installed"
else
  fail "dpkg reports cfgcodec as $after"
fi

# Every listed path is gone, except folders that other packages hold too.
left=()
while IFS= read -r path; do
  [[ -e $path || -L $path ]] || continue
  if [[ -d $path && ! -L $path ]] && dpkg-query -S "$path" >/dev/null 2>&1; then
    continue
  fi
  left+=("$path")
done <"$work/files"
if ((${#left[@]} == 0)); then
  pass "nothing of the package's $(wc -l <"$work/files") paths is left but shared folders"
else
  fail "left behind after dpkg -r: ${left[*]}"
fi

echo "package-check: $passed passed, $failed failed"
((failed == 0))
