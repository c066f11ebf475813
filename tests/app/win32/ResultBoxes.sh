# Shell pieces for the Wine tests of cfgcodecw.exe (sourced after WineTest.sh
# and WineDisplay.sh, not run): starting it as Explorer would, with no
# console, and the one message box it shows at the end, titled "cfgcodec".
# The caller sets `work`, `helper` and `program_w` (cfgcodecw.exe's Windows
# path: boxes of the same title from other programs are not its own) as
# WineDisplay.sh asks.
#
# Standard output and error go to the null device, which is no file or pipe:
# cfgcodecw.exe then shows its box, as when Explorer starts it with no
# standard handles at all. Its box blocks it until closed, so a run that ends
# on its own showed none.

box_title=cfgcodec
windowless_pid=""

# windowless_start [ENV ARGUMENTS...] -- PROGRAM [ARGS...]: starts PROGRAM (a
# Linux path) in the background with env's arguments before it; its output
# goes to the file $windowless_output names, else to the null device.
windowless_start() {
  local settings=()
  while [[ $1 != -- ]]; do
    settings+=("$1")
    shift
  done
  shift
  (exec env "${settings[@]}" "$WINELOADER" "$@" </dev/null >"${windowless_output:-/dev/null}" 2>&1) &
  windowless_pid=$!
}
windowless_ended() { ! kill -0 "$windowless_pid" 2>/dev/null; }
# windowless_wait: waits for the run to end; its exit code in $code.
windowless_wait() {
  wait_until 60 windowless_ended || return 1
  code=0
  wait "$windowless_pid" || code=$?
  windowless_pid=""
}

# box_text_of FILE: what the box must show for a run that printed FILE's
# bytes: as window_text writes the text (line feeds as \x0A), without the
# last line end.
box_text_of() {
  sed -z 's/\n$//; s/\n/\\x0A/g' "$1"
}

# expect_box TEXT CODE WHAT [SHOT]: waits for the run's one box, checks its
# text (control 65535, the message), keeps a screenshot named SHOT if given,
# closes it with Return and checks that the run then ends with exit code
# CODE.
expect_box() {
  wait_until 30 visible "$box_title" || fail "$3: no box appeared"
  wait_until 10 test -n "$(x_window "$box_title")" || fail "$3: the box has no X window"
  expect_text "$box_title" 65535 "$1" "$3"
  [[ -n ${4-} ]] && shot "$4"
  activate "$box_title"
  xdotool key Return
  wait_until 10 not_visible "$box_title" || fail "$3: Return did not close the box"
  windowless_wait || fail "$3: the program did not end after its box was closed"
  [[ $code == "$2" ]] || fail "$3: exit code $code, not $2"
}

# expect_no_box CODE WHAT: the run ends on its own, with exit code CODE.
expect_no_box() {
  windowless_wait || fail "$2: the program did not end (a box left open: $(tree "$box_title" | head -n 3))"
  [[ $code == "$1" ]] || fail "$2: exit code $code, not $1"
}
