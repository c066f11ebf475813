#!/bin/bash
# cfgcodecw.exe, the command line without a console, under Wine on an Xvfb
# display of its own, started as Explorer starts it (no console, standard
# output and error leading nowhere):
# - a successful check shows one box with the verdict cfgcodec.exe prints,
#   and exits 0 once it is closed;
# - a failing decode shows one box with cfgcodec.exe's message and exits 1,
#   writing nothing;
# - a run that prints nothing and succeeds (encode --beside-suffix) shows no
#   box, and writes what cfgcodec.exe writes; one whose output name is taken
#   says so in its box and leaves that file alone;
# - with standard output redirected to a file it writes there, as
#   cfgcodec.exe does, and shows no box; so do 200 such runs, eight at a
#   time, each to a file of its own.
#
# Usage: Windowless.sh SOURCE_DIR CFGCODECW_EXE CFGCODEC_EXE WINDOW_TEXT_EXE WINEPREFIX SCREENSHOT_DIR
set -euo pipefail

[[ $# -eq 6 ]] || {
  echo "usage: Windowless.sh SOURCE_DIR CFGCODECW_EXE CFGCODEC_EXE WINDOW_TEXT_EXE WINEPREFIX SCREENSHOT_DIR" >&2
  exit 2
}
source_dir=$(realpath "$1") windowless=$(realpath "$2") cli=$(realpath "$3") helper=$(realpath "$4")
shots=$(realpath -m "$6")
# shellcheck source=WineTest.sh
source "$(dirname "$0")/WineTest.sh"
# shellcheck source=WineDisplay.sh
source "$(dirname "$0")/WineDisplay.sh"
# shellcheck source=ResultBoxes.sh
source "$(dirname "$0")/ResultBoxes.sh"
wine_setup "$5"

work=$(mktemp -d "${TMPDIR:-/tmp}/cfgcodec-wine-windowless-XXXXXX")
xvfb_pid=""
cleanup() {
  status=$?
  if [[ $status -ne 0 && -n $xvfb_pid ]]; then
    (shot failure) 2>/dev/null || true
  fi
  [[ -n $windowless_pid ]] && kill "$windowless_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  wine_leave
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

mkdir -p "$shots"
rm -f "$shots"/*.png
display_start
wine_join "$source_dir/scripts/windows/wine-session.sh"

app=$work/app files=$work/files
mkdir "$app" "$files"
cp "$windowless" "$app/cfgcodecw.exe"
cp "$cli" "$app/cfgcodec.exe"
program_w=$(unix_to_windows "$app")\\cfgcodecw.exe
files_w=$(unix_to_windows "$files")
printf '[Board]\r\nName=Windowless\r\n' >"$files/plain.ini"
wine_run "$app/cfgcodec.exe" encode -o "$files_w\\device.cfg" "$files_w\\plain.ini" </dev/null >"$work/cli.log" 2>&1 ||
  fail "cfgcodec.exe encode failed: $(cat "$work/cli.log")"

# cli_run NAME ARGS...: cfgcodec.exe's output (both streams) and status for
# the same arguments, in $work/NAME.txt and $cli_code.
cli_run() {
  local name=$1
  shift
  cli_code=0
  wine_run "$app/cfgcodec.exe" "$@" </dev/null >"$work/$name.txt" 2>&1 || cli_code=$?
}

# --- check: one box with the verdict, exit code 0 -----------------------------
cli_run check check "$files_w\\device.cfg"
[[ $cli_code == 0 && -s $work/check.txt ]] || fail "cfgcodec.exe check: status $cli_code, $(cat "$work/check.txt")"
windowless_start -- "$app/cfgcodecw.exe" check "$files_w\\device.cfg"
expect_box "$(box_text_of "$work/check.txt")" 0 "check" check-box

# --- a failing decode: one box with the message, exit code 1, nothing written -
cli_run decode decode -o "$files_w\\out.ini" "$files_w\\plain.ini"
[[ $cli_code == 1 ]] || fail "cfgcodec.exe decode of a plain file: status $cli_code"
windowless_start -- "$app/cfgcodecw.exe" decode -o "$files_w\\out.ini" "$files_w\\plain.ini"
expect_box "$(box_text_of "$work/decode.txt")" 1 "a failing decode" decode-box
[[ ! -e $files/out.ini ]] || fail "the failing decode wrote out.ini"

# --- nothing printed: no box; the file as cfgcodec.exe writes it -------------
windowless_start -- "$app/cfgcodecw.exe" decode --beside-suffix -decoded "$files_w\\device.cfg"
expect_no_box 0 "decode --beside-suffix"
cmp -s "$files/device-decoded.cfg" "$files/plain.ini" || fail "device-decoded.cfg is not the plain file"
# Taken now: the second run says so and leaves the file alone.
printf 'mine\r\n' >"$files/device-decoded.cfg"
cli_run taken decode --beside-suffix -decoded "$files_w\\device.cfg"
[[ $cli_code == 1 ]] || fail "cfgcodec.exe replaced a taken name: status $cli_code"
windowless_start -- "$app/cfgcodecw.exe" decode --beside-suffix -decoded "$files_w\\device.cfg"
expect_box "$(box_text_of "$work/taken.txt")" 1 "a taken name"
[[ $(cat "$files/device-decoded.cfg") == $'mine\r' ]] || fail "a taken name's file was changed"

# --- redirected: the text goes to the file, no box ----------------------------
windowless_output=$work/redirected.txt
windowless_start -- "$app/cfgcodecw.exe" check "$files_w\\device.cfg" "$files_w\\plain.ini"
windowless_output=""
expect_no_box 1 "check redirected to a file"
cli_run both check "$files_w\\device.cfg" "$files_w\\plain.ini"
[[ $cli_code == 1 ]] || fail "cfgcodec.exe check of a plain file: status $cli_code"
cmp -s "$work/redirected.txt" "$work/both.txt" ||
  fail "redirected check wrote \"$(cat "$work/redirected.txt")\", cfgcodec.exe \"$(cat "$work/both.txt")\""
not_visible "$box_title" || fail "a redirected run left a box"

# --- many redirected runs at once: none loses what it wrote --------------------
# 200 runs, eight at a time, each into a file of its own; every one must hold
# what cfgcodec.exe printed (Wine's own notes about the drive aside).
without_wine_notes() { grep -v '^wine: ' "$1" || true; }
without_wine_notes "$work/both.txt" >"$work/expected.txt"
mkdir "$work/many"
for batch in $(seq 0 24); do
  pids=()
  for slot in $(seq 1 8); do
    run=$((batch * 8 + slot))
    (status=0
     "$WINELOADER" "$app/cfgcodecw.exe" check "$files_w\\device.cfg" "$files_w\\plain.ini" \
       </dev/null >"$work/many/$run.txt" 2>&1 || status=$?
     echo "$status" >"$work/many/$run.status") &
    pids+=($!)
  done
  wait "${pids[@]}"
done
lost=0 first_lost=""
for run in $(seq 1 200); do
  [[ $(cat "$work/many/$run.status") == 1 ]] || fail "redirected run $run: exit code $(cat "$work/many/$run.status")"
  if ! without_wine_notes "$work/many/$run.txt" | cmp -s - "$work/expected.txt"; then
    lost=$((lost + 1))
    [[ -n $first_lost ]] || first_lost=$run
  fi
done
# The first such run's bytes as they are, Wine's notes included, beside
# what was expected: whether a line is missing, cut or run into a note.
[[ $lost == 0 ]] ||
  fail "$lost of 200 redirected runs did not write what cfgcodec.exe prints; run $first_lost wrote $(od -c "$work/many/$first_lost.txt" | head -40), not $(od -c "$work/expected.txt" | head -20)"
not_visible "$box_title" || fail "a redirected run left a box"

echo "windowless: 1 passed, 0 failed"
