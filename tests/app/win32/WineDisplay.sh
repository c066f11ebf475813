# Shell pieces for the Wine tests that show a window (sourced after
# WineTest.sh, not run): an Xvfb display of the test's own, screenshots, and
# reading and clicking a Win32 window. Win32 controls are no X windows, so
# their texts, places and the focus are read with window_text, run under the
# same wineserver. The caller sets `work` (a scratch folder), `shots` (the
# screenshot folder), `helper` (window_text.exe) and `program_w` (the Windows
# path of the program whose windows are meant: other tests may show windows
# titled alike in the same wineserver, on displays of their own).

# display_start: starts Xvfb on a free display, exports DISPLAY, sets
# xvfb_pid (the caller kills it), and waits until no Wine desktop of an
# earlier display is left in the prefix.
display_start() {
  exec 3< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>"$work/xvfb.log")
  xvfb_pid=$!
  read -r -t 20 display <&3 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$display"
  wine_wait_for_earlier_desktops 30 || fail "an earlier Wine desktop process did not end"
}

# shot NAME: the whole screen as NN-NAME.png in $shots, preferably once two
# captures in a row agree, so that a window still painting is not what is
# kept. A blinking caret may keep the screen from ever settling: the picture
# is for people to look at, not a check, so the last capture is kept then.
shot_number=0
screen_settled() {
  xwd -root -silent >"$work/screen.xwd" || return 1
  cmp -s "$work/screen.xwd" "$work/screen-before.xwd" && return 0
  mv "$work/screen.xwd" "$work/screen-before.xwd"
  return 1
}
shot() {
  shot_number=$((shot_number + 1))
  local file
  file=$(printf '%s/%02d-%s.png' "$shots" "$shot_number" "$1")
  rm -f "$work/screen-before.xwd"
  if ! wait_until 3 screen_settled; then
    # Never two equal captures in a row: keep the last one.
    [[ -s $work/screen-before.xwd ]] || fail "no screen capture for $file"
    mv "$work/screen-before.xwd" "$work/screen.xwd"
  fi
  xwdtopnm <"$work/screen.xwd" 2>/dev/null | pnmtopng >"$file" 2>/dev/null || fail "no screenshot $file"
}

# tree TITLE: window_text's view of the program's visible window TITLE
# (status 1: none).
tree() {
  wine_run "$helper" tree "$1" "$program_w" </dev/null 2>/dev/null | tr -d '\r'
}
# field TITLE ID N: field N of control ID in window TITLE (see WindowText.cpp;
# 4 class, 5 style, 6 rectangle, 8 text).
field() {
  tree "$1" | awk -F'\t' -v id="$2" -v n="$3" '$1 == "control" && $2 == id { print $n; found = 1; exit }
                                                END { exit !found }'
}
text_is() {
  local got
  got=$(field "$1" "$2" 8) && [[ $got == "$3" ]]
}
visible() {
  wine_run "$helper" tree "$1" "$program_w" </dev/null >/dev/null 2>&1
}
not_visible() { ! visible "$1"; }
# expect_text TITLE ID TEXT WHAT: waits for the text, fails with what is there.
expect_text() {
  wait_until 10 text_is "$1" "$2" "$3" ||
    fail "$4: control $2 of \"$1\" shows \"$(field "$1" "$2" 8 || echo '(no such control)')\", not \"$3\""
}

# x_window TITLE: the X window of the visible top-level window TITLE.
x_window() {
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1
}
# click TITLE X Y: a left click at client coordinates of window TITLE (the
# program's X window is its client area: no window manager, no frame).
click() {
  local window
  window=$(x_window "$1")
  [[ -n $window ]] || fail "no X window for \"$1\" to click"
  xdotool mousemove --window "$window" "$2" "$3" click 1
}

# activate TITLE: makes window TITLE the one keys go to, and waits until it is.
# Wine hands every key to the focus of its foreground window, whichever X
# window the key arrived at; the X input focus on a window makes it foreground.
# The pointer goes there too: without a window manager X sends keys to the
# window under the pointer.
is_foreground() {
  tree "$1" | awk -F'\t' '$1 == "foreground" && $2 == 1 { ok = 1 } END { exit !ok }'
}
activate() {
  local window
  window=$(x_window "$1")
  [[ -n $window ]] || fail "no X window for \"$1\""
  xdotool mousemove --window "$window" 5 5 windowfocus "$window"
  wait_until 10 is_foreground "$1" || fail "\"$1\" did not become the foreground window"
}
