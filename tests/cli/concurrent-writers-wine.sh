#!/bin/bash
# Two writers of one encoded file at once, under Wine. One of them is the
# paced build of cfgcodec.exe, stopped at the last instant of its
# replacement (the target found as it read it, the new file not yet in its
# place) until the other has run as far as it can; then it goes on. However
# the two meet, both changes land, or the one that cannot land says so:
# - two sets of different keys: both keys are in the file;
# - an edit (by the fake editor) and a set: both changes are in the file;
# and nothing of ours is left beside the file. A file that another program
# holds open without letting it be replaced (Windows' sharing rules) is not
# set: one line says why, the file is as it was and nothing is left beside it.
#
# Usage: concurrent-writers-wine.sh SOURCE_DIR CFGCODEC_EXE PACED_EXE FAKE_EDITOR_EXE HOLD_OPEN_EXE WINEPREFIX
set -euo pipefail

[[ $# -eq 6 ]] || {
  echo "usage: concurrent-writers-wine.sh SOURCE_DIR CFGCODEC_EXE PACED_EXE FAKE_EDITOR_EXE HOLD_OPEN_EXE WINEPREFIX" >&2
  exit 2
}
source_dir=$(realpath "$1") cli=$(realpath "$2") paced=$(realpath "$3") editor=$(realpath "$4") holder=$(realpath "$5")
# shellcheck source=../app/win32/WineTest.sh
source "$source_dir/tests/app/win32/WineTest.sh"
wine_setup "$6"

work=$(mktemp -d "${TMPDIR:-/tmp}/cfgcodec-wine-writers-XXXXXX")
held_pid="" other_pid=""
cleanup() {
  status=$?
  [[ -n $held_pid ]] && kill "$held_pid" 2>/dev/null || true
  [[ -n $other_pid ]] && kill "$other_pid" 2>/dev/null || true
  wine_leave
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
wine_join "$source_dir/scripts/windows/wine-session.sh"

work_w=$(unix_to_windows "$work")
file=$work/device.cfg file_w=$work_w\\device.cfg

# fresh: device.cfg holds one section with one key, encoded.
fresh() {
  printf '[Board]\r\nName=X1\r\n' >"$work/plain.ini"
  wine_run "$cli" encode -o "$file_w" "$work_w\\plain.ini" </dev/null >"$work/encode.log" 2>&1 ||
    fail "encode failed: $(cat "$work/encode.log")"
  rm -f "$work/plain.ini"
}

# value KEY: the value of Board's KEY in device.cfg, nothing when it is missing.
value() { wine_run "$cli" get "$file_w" Board "$1" </dev/null 2>/dev/null | tr -d '\r'; }

ended() { ! kill -0 "$1" 2>/dev/null; }

# race WHAT HELD_ARGS... -- OTHER_ARGS...: runs the paced program with
# HELD_ARGS until it stops before its replacement, then cfgcodec.exe with
# OTHER_ARGS, and lets the first go once the second has ended, or after five
# seconds when it waits for the first (as it should). Their statuses in
# $held_code and $other_code, their messages in $work/held.log and
# $work/other.log.
race() {
  local what=$1 held=() other=()
  shift
  while [[ $1 != -- ]]; do
    held+=("$1")
    shift
  done
  shift
  other=("$@")
  rm -rf "$work/gate"
  mkdir "$work/gate"
  CFGCODEC_TEST_REPLACE_GATE=$work_w\\gate wine_run "$paced" "${held[@]}" </dev/null >"$work/held.log" 2>&1 &
  held_pid=$!
  wait_until 60 test -e "$work/gate/arrived" || fail "$what: the held writer never reached its replacement"
  wine_run "$cli" "${other[@]}" </dev/null >"$work/other.log" 2>&1 &
  other_pid=$!
  wait_until 5 ended "$other_pid" || true
  : >"$work/gate/release"
  wait_until 60 ended "$held_pid" || fail "$what: the held writer did not end"
  wait_until 60 ended "$other_pid" || fail "$what: the other writer did not end"
  held_code=0 other_code=0
  wait "$held_pid" || held_code=$?
  wait "$other_pid" || other_code=$?
  held_pid="" other_pid=""
}

# nothing_left WHAT: only device.cfg (and the gate) in the folder.
nothing_left() {
  local left
  left=$(cd "$work" && find . -mindepth 1 -maxdepth 1 ! -name device.cfg ! -name gate ! -name '*.log' ! -name '*.txt' -printf '%f\n')
  [[ -z $left ]] || fail "$1: left beside the file: $left"
}

# --- two sets of different keys ------------------------------------------------
fresh
race "two sets" set "$file_w" Board Held 1 -- set "$file_w" Board Other 2
[[ $held_code == 0 && $other_code == 0 ]] ||
  fail "two sets: statuses $held_code and $other_code: $(cat "$work/held.log" "$work/other.log")"
[[ $(value Held) == 1 ]] || fail "two sets: the held set's key is missing"
[[ $(value Other) == 2 ]] || fail "two sets: the other set's key is missing (a change lost unseen)"
[[ $(value Name) == X1 ]] || fail "two sets: the file's own key is missing"
nothing_left "two sets"

# --- an edit held, a set meanwhile -------------------------------------------
fresh
VISUAL=$(unix_to_windows "$editor") CFGCODEC_FAKE_EDITOR_ACTION=$'append:Edited=yes\r\n' \
  race "an edit and a set" edit "$file_w" -- set "$file_w" Board Other 2
[[ $held_code == 0 && $other_code == 0 ]] ||
  fail "an edit and a set: statuses $held_code and $other_code: $(cat "$work/held.log" "$work/other.log")"
[[ $(value Edited) == yes ]] || fail "an edit and a set: the edit is missing"
[[ $(value Other) == 2 ]] || fail "an edit and a set: the set's key is missing (a change lost unseen)"
nothing_left "an edit and a set"

# --- a file another program holds open ----------------------------------------
# held_open SHARE: set while hold_open holds device.cfg sharing SHARE.
held_open() {
  local what="held open sharing $1"
  fresh
  cp "$file" "$work/before.keep"
  rm -rf "$work/gate"
  mkdir "$work/gate"
  wine_run "$holder" "$file_w" "$work_w\\gate" "$1" </dev/null >"$work/holder.log" 2>&1 &
  held_pid=$!
  wait_until 60 test -e "$work/gate/opened" || fail "$what: the holder never opened the file: $(cat "$work/holder.log")"
  set_code=0
  wine_run "$cli" set "$file_w" Board Other 2 </dev/null >"$work/set.log" 2>&1 || set_code=$?
  : >"$work/gate/release"
  wait_until 60 ended "$held_pid" || fail "$what: the holder did not end"
  wait "$held_pid" || true
  held_pid=""
  [[ $set_code == 1 ]] || fail "$what: set exited $set_code: $(cat "$work/set.log")"
  # Wine may add a line of its own about the drive's label.
  grep -v "^wine: " "$work/set.log" >"$work/set.txt" || true
  [[ $(wc -l <"$work/set.txt") == 1 ]] || fail "$what: not one line: $(cat "$work/set.log")"
  grep -q "another program has the file open" "$work/set.txt" ||
    fail "$what: the message does not say why: $(cat "$work/set.txt")"
  cmp -s "$file" "$work/before.keep" || fail "$what: the file changed"
  rm -f "$work/before.keep"
  nothing_left "$what"
}
held_open read
held_open write

echo "concurrent writers under Wine: 4 passed, 0 failed"
