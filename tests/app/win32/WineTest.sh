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

# --- The setup's and the MSI's tests ------------------------------------------
# What both register for the window: its file type and its Open-with entry.
progid=cfgcodec.ConfigFile
progid_key="Software\\Classes\\$progid"
application_key='Software\Classes\Applications\cfgcodec-gui.exe'

# package_unpacked SETUP MSI: the build folder ($build_dir) packaged by
# windows-package.sh as the zip, and as SETUP and MSI unless empty, and the zip
# unpacked in $work/zip. Sets name, zipped (the unpacked folder) and
# with_window (yes when the window program is in it).
package_unpacked() {
  name=cfgcodec-$version-windows-x86_64
  sh "$source_dir/scripts/windows/windows-package.sh" "$build_dir" "$work/$name.zip" \
    "$source_dir/packaging/windows/README.txt" "$source_dir/LICENSE" "$1" ${2:+"$2"} >"$work/package.log" 2>&1 ||
    fail "packaging failed: $(cat "$work/package.log")"
  mkdir "$work/zip"
  (cd "$work/zip" && unzip -q "../$name.zip") || fail "the zip does not unpack"
  zipped=$work/zip/$name
  [[ -f $zipped/cfgcodec.exe ]] || fail "the zip has no cfgcodec.exe"
  with_window=""
  [[ -f $zipped/cfgcodec-gui.exe ]] && with_window=yes
  return 0
}

# expect_window_entries ROOT DIR_W MENU FOLDER: the Start-menu shortcut in MENU
# starts DIR_W's window in FOLDER (read by $link_helper), and .ini and .cfg
# have its Open-with entries in ROOT.
expect_window_entries() {
  local root=$1 dir_w=$2 menu=$3 folder=$4 link
  link=$(wine_run "$link_helper" "$(unix_to_windows "$menu/cfgcodec.lnk")" </dev/null 2>&1 | tr -d '\r') ||
    fail "no readable Start-menu shortcut: $link"
  grep -Fxq "target	$dir_w\\cfgcodec-gui.exe" <<<"$link" || fail "the shortcut does not start the window: $link"
  grep -Fxq "folder	$folder" <<<"$link" || fail "the shortcut's working folder is not \"$folder\": $link"

  local command="REG_SZ \"$dir_w\\cfgcodec-gui.exe\" \"%1\""
  expect_value "$root\\Software\\Classes\\.ini\\OpenWithProgids" "$progid" "REG_SZ"
  expect_value "$root\\Software\\Classes\\.cfg\\OpenWithProgids" "$progid" "REG_SZ"
  expect_value "$root\\$progid_key\\shell\\open\\command" "(Default)" "$command"
  expect_value "$root\\$application_key\\shell\\open\\command" "(Default)" "$command"
}
