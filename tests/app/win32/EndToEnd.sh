#!/bin/bash
# End-to-end test of the Windows window program under Wine, on an Xvfb display
# of its own, driven with xdotool. Win32 controls are no X windows, so their
# texts, places, styles and the keyboard focus are read with window_text, run
# under the same wineserver. Clicks go to the designed client coordinates
# (the program's X window is its client area: no window manager, no frame).
#
# The program starts from a folder other than its own, beside an
# MBBIOSConfig.ini: its layout, start texts and first focus; Encoder writes
# ConfigEncoder.ini, which decodes back to the input, and the label shows it;
# Decoder with the empty field gives the warning box, which Return closes;
# Browser fills the decoder's field from the file dialog, which opens in the
# program's folder; the encoder's Browser, cancelled, changes nothing; Decoder
# then writes ConfigDecoder.ini; Tab walks the
# designed order; the edits take no typing or pasting; a file dropped on the
# encoder panel from another process fills its field, and Encoder writes
# beside it; Alt+F4 ends the program with exit code 0. Started with an
# encoded file as its argument ("Open with"), the window shows it in the
# decoder panel, and a file named -style, given alone or after --, in the
# encoder panel. Last, a bad CFGCODEC_KEY gives one error box and no window,
# and exit code 0.
#
# Each step leaves a screenshot in SCREENSHOT_DIR (NN-step.png).
#
# Usage: EndToEnd.sh SOURCE_DIR CFGCODEC_GUI_EXE CFGCODEC_EXE WINDOW_TEXT_EXE WINEPREFIX SCREENSHOT_DIR
set -euo pipefail

[[ $# -eq 6 ]] || {
  echo "usage: EndToEnd.sh SOURCE_DIR CFGCODEC_GUI_EXE CFGCODEC_EXE WINDOW_TEXT_EXE WINEPREFIX SCREENSHOT_DIR" >&2
  exit 2
}
source_dir=$(realpath "$1") gui=$(realpath "$2") cli=$(realpath "$3") helper=$(realpath "$4")
shots=$(realpath -m "$6")
# shellcheck source=WineTest.sh
source "$(dirname "$0")/WineTest.sh"
# shellcheck source=WineDisplay.sh
source "$(dirname "$0")/WineDisplay.sh"
wine_setup "$5"

work=$(mktemp -d "${TMPDIR:-/tmp}/cfgcodec-wine-e2e-XXXXXX")
xvfb_pid="" app_pid=""
cleanup() {
  status=$?
  if [[ $status -ne 0 && -n $xvfb_pid ]]; then
    # What the screen and Wine showed when the test failed.
    (shot failure) 2>/dev/null || true
    echo "Wine's top-level windows (handle, process, visible, class, program, title):" >&2
    wine_run "$helper" list </dev/null 2>/dev/null | tr -d '\r' | awk -F'\t' '$3 == 1' >&2 || true
  fi
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  wine_leave
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

mkdir -p "$shots"
rm -f "$shots"/*.png

# --- The display and the program's folders ------------------------------------
display_start
wine_join "$source_dir/scripts/windows/wine-session.sh"

app=$work/app run=$work/run
mkdir "$app" "$run"
cp "$gui" "$app/cfgcodec-gui.exe"
printf '[Board]\r\nName=End to end\r\nFans=4\r\n[Boot]\r\nOrder=2,1,3\r\n' >"$app/MBBIOSConfig.ini"
app_w=$(unix_to_windows "$app")
# Windows are looked up by title and by this program file: other tests may
# show windows titled alike in the same wineserver, on displays of their own.
program_w=$app_w\\cfgcodec-gui.exe

# --- Reading the program's windows (see also WineDisplay.sh) ----------------
focus_is() {
  local got
  got=$(tree "$1" | awk -F'\t' '$1 == "focus" { print $2 }') && [[ $got == "$2" ]]
}
expect_focus() {
  wait_until 10 focus_is "$1" "$2" ||
    fail "$3: the focus is on $(tree "$1" | awk -F'\t' '$1 == "focus" { print $2, $3 }'), not control $2"
}


# start_program [ENV ARGUMENTS...]: starts the program in $run, with the
# program arguments in the array program_args.
program_args=()
start_program() {
  (cd "$run" && exec env "$@" "$WINELOADER" "$app/cfgcodec-gui.exe" "${program_args[@]}" </dev/null \
     >"$work/gui.log" 2>&1) &
  app_pid=$!
}
program_ended() { ! kill -0 "$app_pid" 2>/dev/null; }
# wait_exit: waits for the program to end and puts its exit code in $code.
wait_exit() {
  wait_until 30 program_ended || return 1
  code=0
  wait "$app_pid" || code=$?
  app_pid=""
}

# decodes_to ENCODED PLAIN: the Windows command line decodes ENCODED to PLAIN.
decodes_to() {
  rm -f "$work/decoded.ini"
  (cd "$work" && wine_run "$cli" decode -o decoded.ini "$(unix_to_windows "$1")") </dev/null >"$work/cli.log" 2>&1 ||
    fail "$1 does not decode: $(cat "$work/cli.log")"
  cmp -s "$work/decoded.ini" "$2" || fail "$1 decodes to something else than $2"
}

# --- Start: layout, start texts, first focus ---------------------------------
start_program -u CFGCODEC_KEY
wait_until 30 visible Form1 || fail "the window Form1 did not appear: $(cat "$work/gui.log")"
wait_until 10 test -n "$(x_window Form1)" || fail "Form1 has no X window"
expect_focus Form1 101 "first focus"
shot start

form=$(tree Form1)
window_line=$(awk -F'\t' '$1 == "window"' <<<"$form")
[[ $(cut -f3 <<<"$window_line") == TForm1 ]] || fail "the main window's class: $window_line"
[[ $(cut -f5 <<<"$window_line") == *,618,400 ]] || fail "the client area is not 618 x 400: $window_line"
# id, parent, class, left, top, width, height (- where the size follows the text
# or the font), text. Places are in the main window's client area.
while read -r id parent class left top width height text; do
  line=$(awk -F'\t' -v id="$id" '$1 == "control" && $2 == id' <<<"$form")
  [[ -n $line ]] || fail "no control $id"
  IFS=$'\t' read -r _ _ got_parent got_class style rect _ got_text <<<"$line"
  IFS=, read -r x y w h <<<"$rect"
  [[ $got_parent == "$parent" && $got_class == "$class" ]] ||
    fail "control $id is a $got_class in $got_parent, not a $class in $parent"
  [[ $x == "$left" && $y == "$top" ]] || fail "control $id at $x,$y, not $left,$top"
  [[ $width == - || $w == "$width" ]] || fail "control $id is $w wide, not $width"
  [[ $height == - || $h == "$height" ]] || fail "control $id is $h high, not $height"
  [[ $text == - ]] && text=""
  [[ $text == @edit1 ]] && text="$app_w\\MBBIOSConfig.ini"
  [[ $got_text == "$text" ]] || fail "control $id shows \"$got_text\", not \"$text\""
  if [[ $class == Edit ]]; then
    (( style & 0x800 )) || fail "control $id is not read-only (style $style)"
  fi
done <<'EOF'
100 0   Button 8   8   585 169 Encoder File
101 100 Edit   19  52  450 -   @edit1
102 100 Button 415 128 162 41  Encoder
103 100 Button 510 51  60  22  Browser
104 100 Static 24  136 -   -   -
200 0   Button 8   200 585 169 DEcoder File
201 200 Edit   27  240 450 -   -
202 200 Button 412 326 165 41  Decoder
203 200 Button 506 240 62  25  Browser
204 200 Static 24  320 -   -   -
EOF

# --- Encoder: the output beside the input, shown in the label ----------------
click Form1 496 148
expect_text Form1 104 "Output File:\\x0A$app_w\\ConfigEncoder.ini" "after Encoder"
decodes_to "$app/ConfigEncoder.ini" "$app/MBBIOSConfig.ini"
shot encoder

# --- Decoder with the empty field: the warning box ---------------------------
click Form1 494 346
wait_until 10 visible 'Warning!!!' || fail "no warning box after Decoder with the empty field"
expect_text 'Warning!!!' 65535 ' \x0Afile is not exist!' "the warning box"
owner=$(tree 'Warning!!!' | awk -F'\t' '$1 == "window" { print $6 }')
[[ $owner == TApplication ]] || fail "the warning box is owned by a $owner, not by the application's window"
text_is Form1 204 "" || fail "Label2 shows text after the warning"
shot decoder-warning
activate 'Warning!!!'
xdotool key Return
wait_until 10 not_visible 'Warning!!!' || fail "Return did not close the warning box"
shot warning-closed

# --- Browser (decoder panel): a typed name in the program's folder -----------
click Form1 537 252
# The item-based dialog takes a few seconds to open; it is ready for typing
# once its file name field has the focus.
dialog_ready() {
  dialog=$(wine_run "$helper" list </dev/null 2>/dev/null | tr -d '\r' |
           program=$program_w awk -F'\t' '$3 == 1 && $4 == "#32770" && tolower($5) == tolower(ENVIRON["program"]) { print $6; exit }')
  [[ -n $dialog ]] && tree "$dialog" | awk -F'\t' '$1 == "focus" && $3 == "Edit" { ok = 1 } END { exit !ok }'
}
wait_until 30 dialog_ready || fail "the file dialog did not open"
name_field=$(tree "$dialog" | awk -F'\t' '$1 == "focus" { print $2 }')
IFS=, read -r x y w h < <(field "$dialog" "$name_field" 6)
activate "$dialog"
click "$dialog" $((x + w / 2)) $((y + h / 2))
# A bare name: the dialog resolves it in the folder it opened in, which must be
# the program's, not the current one. (Wine's dialog does not add the default
# extension to a typed name, as Windows' does, so the name has its own.)
xdotool type --delay 20 ConfigEncoder.ini
expect_text "$dialog" "$name_field" ConfigEncoder.ini "the dialog's file name field"
shot browser-dialog
xdotool key Return
wait_until 10 not_visible "$dialog" || fail "Return did not confirm the file dialog"
expect_text Form1 201 "$app_w\\ConfigEncoder.ini" "after choosing a file"
text_is Form1 104 "Output File:\\x0A$app_w\\ConfigEncoder.ini" || fail "choosing a file changed Label1"
shot browser-chosen

# --- Browser (encoder panel), cancelled: nothing changes --------------------
click Form1 540 62
wait_until 30 dialog_ready || fail "the encoder panel's file dialog did not open"
shot browser-encoder-dialog
activate "$dialog"
xdotool key Escape
wait_until 10 not_visible "$dialog" || fail "Escape did not cancel the file dialog"

# --- Decoder: the chosen file decodes beside itself --------------------------
click Form1 494 346
expect_text Form1 204 "Output File:\\x0A$app_w\\ConfigDecoder.ini" "after Decoder"
cmp -s "$app/ConfigDecoder.ini" "$app/MBBIOSConfig.ini" || fail "ConfigDecoder.ini differs from the input"
# The cancelled dialog's handler has surely returned by now: the window
# handles one click after the other.
text_is Form1 101 "$app_w\\MBBIOSConfig.ini" || fail "cancelling the file dialog changed Edit1"
text_is Form1 104 "Output File:\\x0A$app_w\\ConfigEncoder.ini" || fail "cancelling the file dialog changed Label1"
shot decoder

# --- Tab order ---------------------------------------------------------------
activate Form1
click Form1 100 60
expect_focus Form1 101 "a click in Edit1"
for next in 102 103 201 202 203 101; do
  xdotool key Tab
  expect_focus Form1 "$next" "Tab"
done
# Shift held down on its own: a Shift+Tab chord sometimes reached the program
# as a plain Tab.
xdotool keydown Shift_L key Tab keyup Shift_L
expect_focus Form1 203 "Shift+Tab from Edit1"
shot tab-order

# --- The edits take no typing or pasting -------------------------------------
# Each edit gets keys that would change an editable one, then Tab: once the
# focus has moved on, the keys before it have been handled.
for edit in 101 201; do
  before=$(field Form1 "$edit" 8)
  if [[ $edit == 101 ]]; then click Form1 100 60; else click Form1 100 248; fi
  expect_focus Form1 "$edit" "a click in control $edit"
  xdotool key ctrl+a ctrl+c End
  xdotool type --delay 20 'typed'
  xdotool key BackSpace Home Delete ctrl+v ctrl+x Tab
  expect_focus Form1 $((edit + 1)) "Tab after typing into control $edit"
  text_is Form1 "$edit" "$before" || fail "typing changed control $edit to \"$(field Form1 "$edit" 8)\""
done
shot edits-unchanged

# --- A file dropped on the encoder panel from another process ---------------
dropped=$work/dropped
mkdir "$dropped"
printf '[Board]\r\nName=Dropped\r\n' >"$dropped/board.ini"
dropped_w=$(unix_to_windows "$dropped")
# The middle of Edit1, in the main window's client area.
wine_run "$helper" drop Form1 "$program_w" 240 62 "$dropped_w\\board.ini" </dev/null >"$work/drop.log" 2>&1 ||
  fail "could not drop a file on the window: $(cat "$work/drop.log")"
expect_text Form1 101 "$dropped_w\\board.ini" "after a drop on the encoder panel"
text_is Form1 201 "$app_w\\ConfigEncoder.ini" || fail "the drop changed Edit2"
shot dropped
click Form1 496 148
expect_text Form1 104 "Output File:\\x0A$dropped_w\\ConfigEncoder.ini" "after Encoder on the dropped file"
decodes_to "$dropped/ConfigEncoder.ini" "$dropped/board.ini"

# --- Alt+F4 ends the program with exit code 0 --------------------------------
activate Form1
xdotool key alt+F4
wait_exit || fail "the program did not end after Alt+F4"
[[ $code == 0 ]] || fail "exit code $code after Alt+F4: $(cat "$work/gui.log")"
shot closed
left=$(cd "$app" && ls -A | sort | tr '\n' ' ')
[[ $left == "ConfigDecoder.ini ConfigEncoder.ini MBBIOSConfig.ini cfgcodec-gui.exe " ]] ||
  fail "files beside the program: $left"
left=$(ls -A "$run")
[[ -z $left ]] || fail "files left in the current folder: $left"

# --- Open with: an encoded file as the argument goes to the decoder panel ----
program_args=("$app_w\\ConfigEncoder.ini")
start_program -u CFGCODEC_KEY
wait_until 30 visible Form1 || fail "the window did not appear with a file argument: $(cat "$work/gui.log")"
expect_text Form1 201 "$app_w\\ConfigEncoder.ini" "started with an encoded file"
text_is Form1 101 "$app_w\\MBBIOSConfig.ini" || fail "the encoded file argument changed Edit1"
shot open-with
activate Form1
xdotool key alt+F4
wait_exit || fail "the program started with a file did not end after Alt+F4"
[[ $code == 0 ]] || fail "exit code $code after Alt+F4 with a file argument: $(cat "$work/gui.log")"
program_args=()

# --- Arguments are file names: one named -style is the encoder's input -------
# Alone, and after the -- that lets any name start with -.
printf '[Board]\r\nName=Dashed\r\n' >"$run/-style"
run_w=$(unix_to_windows "$run")
for words in "-style" "-- -style"; do
  read -r -a program_args <<<"$words"
  start_program -u CFGCODEC_KEY
  wait_until 30 visible Form1 || fail "the window did not appear with $words: $(cat "$work/gui.log")"
  expect_text Form1 101 "$run_w\\-style" "started with $words"
  text_is Form1 201 "" || fail "$words changed Edit2"
  activate Form1
  xdotool key alt+F4
  wait_exit || fail "the program started with $words did not end after Alt+F4"
  [[ $code == 0 ]] || fail "exit code $code after Alt+F4 with $words: $(cat "$work/gui.log")"
done
program_args=()
rm "$run/-style"

# --- A bad key setting: one error box, no window, exit code 0 ----------------
start_program CFGCODEC_KEY=not-a-key
wait_until 30 visible cfgcodec-gui || fail "no error box for a bad CFGCODEC_KEY: $(cat "$work/gui.log")"
message=$(field cfgcodec-gui 65535 8) || fail "the error box has no text"
[[ $message == *CFGCODEC_KEY* ]] || fail "the error box does not name CFGCODEC_KEY: $message"
visible Form1 && fail "the window opened despite the bad key"
shot bad-key
activate cfgcodec-gui
xdotool key Return
wait_exit || fail "the program did not end after its error box"
[[ $code == 0 ]] || fail "exit code $code after the start-up error: $(cat "$work/gui.log")"
shot bad-key-closed

echo "window end to end: 1 passed, 0 failed"
