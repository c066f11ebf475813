#!/bin/bash
# End-to-end test of the window program in a real X server (Xvfb): copy the
# program into a scratch folder beside an MBBIOSConfig.ini, start it, click
# Encoder, check ConfigEncoder.ini decodes back to the input; drop a file from
# another folder on the encoder panel (XDND, as a file manager drops) and
# click Encoder again: its output lands beside the dropped file. Close the
# window and check the exit code. Started with that encoded file as its argument
# ("Open with"), the decoder panel holds it: Decoder writes ConfigDecoder.ini
# beside it. Then start it with a bad CFGCODEC_KEY: one error box
# and no window, and exit code 0 once the box is dismissed. Last, start it under
# a file size limit the output outgrows: the write fails, the earlier output
# stays, and the program runs on (SIGXFSZ does not end it). Its arguments are
# file names, never Qt's options: `cfgcodec-gui *` in a folder holding an
# empty file -platformpluginpath and a folder -platformpluginpathz with a
# plugin library in it opens the window without running the library, and a
# file named -style, given after --, is the encoder's input.
# The screen right after the drop is kept as SCREENSHOT_DIR/dropped.png.
# Usage: EndToEnd.sh <cfgcodec-gui> <decode_file> <close_window> <drop_file> <SCREENSHOT_DIR>
#                    <planted plugin library>
set -euo pipefail

gui=$1 decode=$2 close=$3 drop=$4 shots=$5 planted_library=$6
work=$(mktemp -d "${TMPDIR:-/tmp}/cfgcodec-e2e-XXXXXX")
xvfb_pid=""
app_pid=""
cleanup() {
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Waits up to 20 s for a command to succeed.
wait_for() {
  for _ in $(seq 200); do "$@" && return 0; sleep 0.1; done
  return 1
}

# Waits up to $1 seconds (10 unless given) for the program to end and puts its
# exit code in $code.
wait_exit() {
  for _ in $(seq "${1:-10}"0); do
    if ! kill -0 "$app_pid" 2>/dev/null; then
      code=0
      wait "$app_pid" || code=$?
      app_pid=""
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# shot NAME: the whole screen as SCREENSHOT_DIR/NAME.png, once two captures in
# a row agree, so that a window still painting is not what is kept (a
# blinking caret may keep it from settling: the last capture is kept then; the
# picture is for people to look at, not a check).
shot() {
  local previous=$work/shot-before.xwd current=$work/shot.xwd settled=""
  rm -f "$previous"
  mkdir -p "$shots"
  for _ in $(seq 30); do
    xwd -root -silent >"$current" || fail "no screen capture for $1"
    if cmp -s "$current" "$previous"; then settled=1; break; fi
    mv "$current" "$previous"
    sleep 0.1
  done
  [[ -n $settled ]] || mv "$previous" "$current"
  xwdtopnm <"$current" 2>/dev/null | pnmtopng >"$shots/$1.png" 2>/dev/null || fail "no screenshot $shots/$1.png"
}

# A display of our own: Xvfb picks a free number and reports it.
exec 3< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>"$work/xvfb.log")
xvfb_pid=$!
read -r -t 20 display <&3 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$display"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

mkdir "$work/app"
cp "$gui" "$work/app/cfgcodec-gui"
printf '[Board]\r\nName=End to end\r\nFans=4\r\n[Boot]\r\nOrder=2,1,3\r\n' >"$work/app/MBBIOSConfig.ini"
cd "$work/app"

# --- Encoder click in the real window ---------------------------------------
env -u CFGCODEC_KEY ./cfgcodec-gui 2>"$work/gui.log" &
app_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Form1$' | head -n1) ||
  fail "the window did not appear: $(cat "$work/gui.log")"
# The middle of btnEncoder: its panel at (8, 8), the button at (407, 120), 162 x 41.
wait_for xdotool mousemove --window "$window" 496 148 click 1 || fail "could not click"
wait_for test -s ConfigEncoder.ini || fail "ConfigEncoder.ini did not appear"
"$decode" ConfigEncoder.ini "$work/decoded.ini" || fail "ConfigEncoder.ini does not decode"
cmp MBBIOSConfig.ini "$work/decoded.ini" || fail "the decoded file differs from the input"

# --- A file dropped on the encoder panel -------------------------------------
mkdir "$work/dropped"
printf '[Board]\r\nName=Dropped\r\n' >"$work/dropped/board.ini"
# The middle of Edit1: its panel at (8, 8), the edit at (11, 44), 450 wide.
# drop_file returns once the window has said it took the drop.
"$drop" "$window" 244 62 "$work/dropped/board.ini" || fail "the window did not take the dropped file"
shot dropped
wait_for xdotool mousemove --window "$window" 496 148 click 1 || fail "could not click"
wait_for test -s "$work/dropped/ConfigEncoder.ini" || fail "Encoder did not encode the dropped file"
"$decode" "$work/dropped/ConfigEncoder.ini" "$work/decoded.ini" || fail "the dropped file's output does not decode"
cmp "$work/dropped/board.ini" "$work/decoded.ini" || fail "the dropped file's output decodes to something else"

"$close" "$window" || fail "could not ask the window to close"
wait_exit 10 || fail "the program did not end after its window was closed"
[[ $code == 0 ]] || fail "exit code $code after closing the window: $(cat "$work/gui.log")"
leftovers=$(ls -A | sort | tr '\n' ' ')
[[ $leftovers == "ConfigEncoder.ini MBBIOSConfig.ini cfgcodec-gui " ]] ||
  fail "unexpected files beside the program: $leftovers"

# --- Open with: an encoded file as the argument is the decoder's input -------
mkdir "$work/given"
cp ConfigEncoder.ini "$work/given/sealed.cfg"
(cd "$work/given" && exec env -u CFGCODEC_KEY "$work/app/cfgcodec-gui" sealed.cfg 2>"$work/gui.log") &
app_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Form1$' | head -n1) ||
  fail "the window did not appear with a file argument: $(cat "$work/gui.log")"
# The middle of btnDecoder: its panel at (8, 200), the button at (404, 126), 165 x 41.
wait_for xdotool mousemove --window "$window" 494 346 click 1 || fail "could not click"
wait_for test -s "$work/given/ConfigDecoder.ini" || fail "Decoder did not decode the file given as the argument"
cmp MBBIOSConfig.ini "$work/given/ConfigDecoder.ini" || fail "the argument's decoded copy differs from the input"
"$close" "$window" || fail "could not ask the window to close"
wait_exit 10 || fail "the program started with a file did not end after its window was closed"
[[ $code == 0 ]] || fail "exit code $code with a file argument: $(cat "$work/gui.log")"

# --- Arguments are file names: a planted plugin folder, listed with * ---------
mkdir -p "$work/planted/-platformpluginpathz"
: >"$work/planted/-platformpluginpath"
cp "$planted_library" "$work/planted/-platformpluginpathz/"
(cd "$work/planted" &&
  exec env -u CFGCODEC_KEY CFGCODEC_PLUGIN_MARKER="$work/marker" "$work/app/cfgcodec-gui" * 2>"$work/gui.log") &
app_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Form1$' | head -n1) ||
  fail "the window did not appear in the planted folder: $(cat "$work/gui.log")"
[[ ! -e $work/marker ]] || fail "the library planted in -platformpluginpathz/ ran"
"$close" "$window" || fail "could not ask the window to close"
wait_exit 10 || fail "the program started in the planted folder did not end after its window was closed"
[[ $code == 0 ]] || fail "exit code $code in the planted folder: $(cat "$work/gui.log")"
[[ ! -e $work/marker ]] || fail "the library planted in -platformpluginpathz/ ran"

# --- A file named -style, after --, is the encoder's input -------------------
mkdir "$work/dashed"
printf '[Board]\r\nName=Dashed\r\n' >"$work/dashed/-style"
(cd "$work/dashed" && exec env -u CFGCODEC_KEY "$work/app/cfgcodec-gui" -- -style 2>"$work/gui.log") &
app_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Form1$' | head -n1) ||
  fail "the window did not appear with -- -style: $(cat "$work/gui.log")"
wait_for xdotool mousemove --window "$window" 496 148 click 1 || fail "could not click"
wait_for test -s "$work/dashed/ConfigEncoder.ini" || fail "Encoder did not encode the file named -style"
"$decode" "$work/dashed/ConfigEncoder.ini" "$work/decoded.ini" || fail "the output of -style does not decode"
cmp "$work/dashed/-style" "$work/decoded.ini" || fail "the output of -style decodes to something else"
"$close" "$window" || fail "could not ask the window to close"
wait_exit 10 || fail "the program started with -- -style did not end after its window was closed"
[[ $code == 0 ]] || fail "exit code $code with -- -style: $(cat "$work/gui.log")"

# --- A bad key setting: one error box, no window ----------------------------
CFGCODEC_KEY=not-a-key ./cfgcodec-gui 2>"$work/gui.log" &
app_pid=$!
timeout 20 xdotool search --sync --onlyvisible --name '^cfgcodec-gui$' >/dev/null ||
  fail "no error box for a bad CFGCODEC_KEY: $(cat "$work/gui.log")"
if xdotool search --onlyvisible --name '^Form1$' >/dev/null; then
  fail "the window opened despite the bad key"
fi
# Without a window manager the box takes the keyboard focus itself; Return
# presses its OK button.
for _ in $(seq 20); do
  xdotool key Return
  wait_exit 1 && break
done
[[ -z $app_pid ]] || fail "the program did not end after the error box"
[[ $code == 0 ]] || fail "exit code $code after a start-up error: $(cat "$work/gui.log")"

# --- A file size limit the output outgrows ----------------------------------
small=$'[Board]\r\nName=Small\r\n'
printf '%s' "$small" >MBBIOSConfig.ini
rm ConfigEncoder.ini
# bash counts ulimit -f in KiB.
(ulimit -f 8 && exec env -u CFGCODEC_KEY ./cfgcodec-gui 2>"$work/gui.log") &
app_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Form1$' | head -n1) ||
  fail "the window did not appear under a file size limit: $(cat "$work/gui.log")"
# A first output within the limit shows the window answers clicks.
wait_for xdotool mousemove --window "$window" 496 148 click 1 || fail "could not click"
wait_for test -s ConfigEncoder.ini || fail "ConfigEncoder.ini did not appear under the limit"
cp ConfigEncoder.ini "$work/first-output"
# Then an input whose output passes the limit. The window handles the click
# before the close request that follows it, so a program killed by the write
# shows in its exit code.
for i in $(seq 2000); do printf 'Key%04d=%s\r\n' "$i" "value of line $i"; done >MBBIOSConfig.ini
xdotool mousemove --window "$window" 496 148 click 1 || fail "could not click"
if ! "$close" "$window"; then
  wait_exit 1 && fail "the program ended with exit code $code at a write past the file size limit"
  fail "could not ask the window to close"
fi
wait_exit 10 || fail "the program did not end after its window was closed"
[[ $code == 0 ]] || fail "exit code $code after a write past the file size limit"
cmp ConfigEncoder.ini "$work/first-output" || fail "the failed write changed the earlier output"
leftovers=$(ls -A | sort | tr '\n' ' ')
[[ $leftovers == "ConfigEncoder.ini MBBIOSConfig.ini cfgcodec-gui " ]] ||
  fail "unexpected files beside the program after the failed write: $leftovers"

echo "end-to-end: 7 passed, 0 failed"
