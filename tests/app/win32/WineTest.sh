# Shell pieces shared by the Wine tests of this folder (sourced, not run):
# failing with a message, polling for a state with a deadline, running a
# Windows program in the tests' Wine prefix, and joining the wineserver.
#
# A test that waits never sleeps for a fixed time: it polls for the state it
# needs and fails when the deadline passes.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# wait_until SECONDS COMMAND [ARGS...]: runs COMMAND every 0.1 s until it
# succeeds (status 0) or SECONDS have passed (status 1).
wait_until() {
  local seconds=$1
  shift
  local deadline=$((${EPOCHREALTIME/./} + seconds * 1000000))
  while :; do
    "$@" && return 0
    ((${EPOCHREALTIME/./} < deadline)) || return 1
    sleep 0.1
  done
}

# shellcheck source=../../../scripts/windows/wine-env.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/windows/wine-env.sh"

# wine_setup PREFIX: the environment every Wine call of the test runs in, and
# `prefix`. CFGCODEC_WINEPREFIX wins over PREFIX, as in
# scripts/windows/wine-run.sh. No debug chatter, no offers to install Mono or
# Gecko, and no menu entries on the Linux desktop for the shortcuts an
# installer makes.
wine_setup() {
  wine_choose_prefix WineTest.sh "$1" 1
  wine_export_environment "winemenubuilder.exe=d"
  [[ -x $WINELOADER && -x $wine_server ]] || fail "64-bit Wine is not installed"
}

# wine_join SESSION_SCRIPT: makes sure a wineserver runs for the prefix before
# the first program starts. A server that a program of this script started
# would keep this script's pipes open (command substitutions, CTest's output)
# and hang them, so a missing one is booted detached by
# scripts/windows/wine-session.sh, and stopped again by wine_leave.
# `wineserver -w` blocks while a server runs.
wine_join() {
  wine_booted=""
  if timeout 1 "$wine_server" -w </dev/null >/dev/null 2>&1; then
    sh "$1" start --wineprefix="$WINEPREFIX" >/dev/null 2>&1 || fail "could not boot Wine in $WINEPREFIX"
    wine_booted=$1
  fi
}

wine_leave() {
  if [[ -n ${wine_booted-} ]]; then
    sh "$wine_booted" stop --wineprefix="$WINEPREFIX" >/dev/null 2>&1 || true
    wine_booted=""
  fi
}

# wine_run PROGRAM [ARGS...]: runs a Windows program, passing its status on.
wine_run() {
  "$WINELOADER" "$@"
}

# unix_to_windows PATH: the name a Windows program gets for a Linux path (Wine
# maps / to drive Z:).
unix_to_windows() {
  local path=$1
  printf 'Z:%s' "${path//\//\\}"
}

# The registry and the paths as the installed programs see them, for the
# installer tests (wine_run above; `fail` is the calling test's).
key_exists() { wine_run reg query "$1" </dev/null >/dev/null 2>&1; }
# reg_value KEY NAME: "TYPE VALUE" of value NAME of KEY (status 1: none);
# NAME "(Default)" is the key's default value.
reg_value() {
  local which=(/v "$2")
  [[ $2 == "(Default)" ]] && which=(/ve)
  wine_run reg query "$1" "${which[@]}" </dev/null 2>/dev/null | tr -d '\r' |
    name=$2 awk 'index($0, "    " ENVIRON["name"] "    ") == 1 {
                   $0 = substr($0, length(ENVIRON["name"]) + 9); sub("    ", " "); sub(/ +$/, ""); print; found = 1 }
                 END { exit !found }'
}
expect_value() {
  local got
  got=$(reg_value "$1" "$2") || fail "$1 has no value $2"
  [[ $got == "$3" ]] || fail "$1 value $2 is \"$got\", not \"$3\""
}
windows_variable() { wine_run cmd /c echo "%$1%" </dev/null 2>/dev/null | tr -d '\r'; }
to_unix() { wine_run winepath -u "$1" </dev/null 2>/dev/null | tr -d '\r' | sed 's:/$::'; }
