#!/bin/bash
# The Windows installer under Wine. Packs the build folder as `make windows`
# does (zip and installer) and checks the zip's Windows README and licence and
# the installer's version resource. Then:
#
# - per user (the default, `/S`): %LOCALAPPDATA%\Programs\cfgcodec holds
#   exactly the zip's files; the uninstall entry in HKCU has what Settings,
#   Apps and scripts read; one Start-menu shortcut in the user's menu, read
#   back with IShellLinkW (target, working folder: the install folder); "Open
#   with" entries for .ini and .cfg; the context-menu entries for .ini and
#   .cfg, each run from its registered command line on real files with the
#   boxes and files it leaves (Verbs.sh); the installed cfgcodec.exe works. The
#   installed window, started from the shortcut's working folder, encodes the
#   default input placed beside it (a screenshot of that first click is
#   kept). While it runs, the entry's QuietUninstallString and a silent
#   reinstall fail with exit code 2 and change nothing. Closed, the entry's
#   UninstallString shows its confirmation page; the window started while
#   the page shows, Uninstall gets the box asking for it to be closed, and
#   Cancel ends it with exit code 2, having changed nothing. Closed again,
#   the UninstallString's Uninstall removes everything it made before the
#   uninstaller ends with 0, leaves another program's "Open with" entry
#   alone and the files the user made in the folder (the window's default
#   input and its output), says so in a box naming the folder, and leaves
#   nothing in the temporary folder; the QuietUninstallString likewise for
#   the other installations below;
# - for every user (`/S /AllUsers /D=C:\Tools\cfgcodec`): the same in HKLM and
#   the all-users Start menu, the shortcut starting in the user's Documents,
#   the context-menu entries in HKLM only; uninstalled the same way;
# - through the setup's pages: per user, the Finish page offers to start the
#   window; for every user it does not (it would start elevated, in Program
#   Files). Both are uninstalled as above.
#
# The registered commands run the uninstaller in place (`_?=FOLDER`), so that
# their exit code is the uninstaller's own. A running program's file cannot
# be deleted: on Windows the uninstaller moves its own file out of the folder
# into a temporary file deleted at the next restart; Wine refuses to rename
# a running program too, so there its file is deleted at the next restart in
# place. The test restarts Wine to see it go.
#
# Usage: Installer.sh SOURCE_DIR BUILD_DIR WINEPREFIX VERSION WINDOW_TEXT_EXE SHELL_LINK_EXE
#                     VERSION_INFO_EXE SCREENSHOT_DIR FAKE_EDITOR_EXE
set -euo pipefail

[[ $# -eq 9 ]] || {
  echo "usage: Installer.sh SOURCE_DIR BUILD_DIR WINEPREFIX VERSION WINDOW_TEXT_EXE SHELL_LINK_EXE VERSION_INFO_EXE SCREENSHOT_DIR FAKE_EDITOR_EXE" >&2
  exit 2
}
source_dir=$(realpath "$1") build_dir=$(realpath "$2") version=$4
helper=$(realpath "$5") link_helper=$(realpath "$6") version_helper=$(realpath "$7") shots=$(realpath -m "$8") fake_editor=$(realpath "$9")
# shellcheck source=WineTest.sh
source "$(dirname "$0")/WineTest.sh"
# shellcheck source=WineDisplay.sh
source "$(dirname "$0")/WineDisplay.sh"
# shellcheck source=ResultBoxes.sh
source "$(dirname "$0")/ResultBoxes.sh"
# shellcheck source=Verbs.sh
source "$(dirname "$0")/Verbs.sh"
wine_setup "$3"

uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\cfgcodec'
# Another program's "Open with" entry that the uninstaller must leave.
other_key='HKCU\Software\Classes\.cfg\OpenWithProgids'

work=$(mktemp -d "${TMPDIR:-/tmp}/cfgcodec-installer-XXXXXX")
xvfb_pid="" app_pid="" uninstaller_pid="" setup_pid="" tools_existed="" cfg_existed="" user_dir="" user_menu=""
all_dir=$WINEPREFIX/drive_c/Tools/cfgcodec
all_menu=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs
[[ -e $WINEPREFIX/drive_c/Tools ]] && tools_existed=yes

reg_delete() { wine_run reg delete "$@" /f </dev/null >/dev/null 2>&1 || true; }
# Whatever happens, leave the prefix as it was found: no installation.
remove_installation() {
  local root
  [[ -n $user_dir ]] && rm -rf "$user_dir" "$user_menu/cfgcodec.lnk"
  rm -rf "$all_dir" "$all_menu/cfgcodec.lnk"
  for root in HKCU HKLM; do
    reg_delete "$root\\$uninstall_key"
    reg_delete "$root\\$progid_key"
    reg_delete "$root\\$application_key"
    reg_delete "$root\\Software\\Classes\\.ini\\OpenWithProgids" /v "$progid"
    reg_delete "$root\\Software\\Classes\\.cfg\\OpenWithProgids" /v "$progid"
    remove_verbs "$root"
  done
}
cleanup() {
  status=$?
  if [[ $status -ne 0 && -n $xvfb_pid ]]; then
    (shot failure) 2>/dev/null || true
  fi
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null || true
  # The uninstaller is a child of the shell that ran its command line.
  [[ -n $uninstaller_pid ]] && { pkill -P "$uninstaller_pid"; kill "$uninstaller_pid"; } 2>/dev/null || true
  [[ -n $setup_pid ]] && kill "$setup_pid" 2>/dev/null || true
  [[ -n $windowless_pid ]] && kill "$windowless_pid" 2>/dev/null || true
  if [[ $status -ne 0 ]]; then
    remove_installation
  fi
  reg_delete "$other_key" /v Other.Program
  [[ -n $cfg_existed ]] || reg_delete 'HKCU\Software\Classes\.cfg'
  [[ -n $tools_existed ]] || rmdir "$WINEPREFIX/drive_c/Tools" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  wine_leave
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT


wine_join "$source_dir/scripts/windows/wine-session.sh"
user_dir_w="$(windows_variable LOCALAPPDATA)\\Programs\\cfgcodec"
user_dir=$(to_unix "$user_dir_w")
user_temp=$(to_unix "$(windows_variable TEMP)")
[[ -d $user_temp ]] || fail "no temporary folder: $user_temp"
user_menu=$(to_unix "$(windows_variable APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs")
all_dir_w='C:\Tools\cfgcodec'
[[ -n $user_dir && -n $user_menu ]] || fail "cannot find the user's folders in the prefix"
# A run that was killed may have left its installation behind.
if [[ -e $user_dir || -e $all_dir ]] || key_exists "HKCU\\$uninstall_key" || key_exists "HKLM\\$uninstall_key" ||
  ! verbs_gone HKCU || ! verbs_gone HKLM; then
  echo "note: removing an installation left by an earlier run"
  remove_installation
fi
key_exists 'HKCU\Software\Classes\.cfg' && cfg_existed=yes
wine_run reg add "$other_key" /v Other.Program /t REG_SZ /d "" /f </dev/null >/dev/null 2>&1 ||
  fail "cannot add another program's Open-with entry"

# --- Package the build folder -----------------------------------------------
setup=$work/cfgcodec-$version-windows-x86_64-setup.exe
package_unpacked "$setup" ""
# The Windows readme and the licence, with Windows line ends.
grep -q '^cfgcodec for Windows' "$zipped/README.txt" || fail "README.txt is not the Windows readme"
grep -q 'apt-get\|make ' "$zipped/README.txt" && fail "README.txt speaks of Linux commands"
grep -q 'Permission is hereby granted' "$zipped/LICENSE.txt" || fail "LICENSE.txt is not the licence"
for f in README.txt LICENSE.txt; do
  [[ $(grep -c $'\r$' "$zipped/$f") == $(wc -l <"$zipped/$f") ]] || fail "$f has lines without CR LF"
done
bash "$(dirname "$0")/VersionResources.sh" "$source_dir" "$version_helper" "$WINEPREFIX" "$version" \
  "$setup" "cfgcodec setup" >"$work/version.log" 2>&1 || fail "$(cat "$work/version.log")"
sed -n '/^ /p' "$work/version.log" | sed 's/^ */installer version: /'

# --- Checks shared by both modes ---------------------------------------------
# expect_installed ROOT DIR_W DIR MENU FOLDER UNINSTALL_ARGS: the folder holds
# exactly the zip's files and the uninstaller, the entries are in ROOT (and not
# in the other root), the shortcut starts the window in FOLDER.
expect_installed() {
  local root=$1 dir_w=$2 dir=$3 menu=$4 folder=$5 arguments=$6 other=HKLM
  [[ $root == HKLM ]] && other=HKCU
  local expected installed
  expected=$( (cd "$zipped" && ls -A; echo Uninstall.exe) | sort | tr '\n' ' ')
  installed=$(cd "$dir" && ls -A | sort | tr '\n' ' ')
  [[ $installed == "$expected" ]] || fail "installed files: $installed; expected: $expected"
  for f in "$zipped"/*; do
    cmp -s "$f" "$dir/$(basename "$f")" || fail "$(basename "$f") differs from the zip's"
  done

  local key="$root\\$uninstall_key" icon=cfgcodec.exe
  [[ -n $with_window ]] && icon=cfgcodec-gui.exe
  expect_value "$key" DisplayName "REG_SZ cfgcodec"
  expect_value "$key" DisplayVersion "REG_SZ $version"
  expect_value "$key" Publisher "REG_SZ cfgcodec developers"
  expect_value "$key" InstallLocation "REG_SZ $dir_w"
  expect_value "$key" DisplayIcon "REG_SZ $dir_w\\$icon,0"
  expect_value "$key" UninstallString "REG_SZ \"$dir_w\\Uninstall.exe\"$arguments _?=$dir_w"
  expect_value "$key" QuietUninstallString "REG_SZ \"$dir_w\\Uninstall.exe\"$arguments /S _?=$dir_w"
  expect_value "$key" NoModify "REG_DWORD 0x1"
  expect_value "$key" NoRepair "REG_DWORD 0x1"
  local size
  size=$(reg_value "$key" EstimatedSize) || fail "no EstimatedSize"
  [[ $size =~ ^REG_DWORD\ 0x([0-9a-f]+)$ ]] || fail "EstimatedSize is \"$size\""
  # In KiB: at least the programs' size, not ten times more.
  local kib=$((16#${BASH_REMATCH[1]})) bytes
  bytes=$(du -sb "$dir" | cut -f1)
  ((kib * 1024 >= bytes / 2 && kib * 1024 <= bytes * 2)) || fail "EstimatedSize $kib KiB for $bytes bytes"
  ! key_exists "$other\\$uninstall_key" || fail "the uninstall entry is in $other too"

  # No Start-menu folder, no uninstall shortcut: one entry, for the window.
  [[ ! -e $menu/cfgcodec ]] || fail "a Start-menu folder cfgcodec: $(ls -A "$menu/cfgcodec")"
  find "$menu" -iname 'uninstall*' | grep -q . && fail "an uninstall shortcut in the Start menu"
  if [[ -n $with_window ]]; then
    # The shortcut, and "Open with" for .ini and .cfg, never the default program.
    expect_window_entries "$root" "$dir_w" "$menu" "$folder"
    local ext
    for ext in .ini .cfg; do
      ! reg_value "$root\\Software\\Classes\\$ext" "(Default)" | grep -qi cfgcodec ||
        fail "cfgcodec became the default program of $ext"
    done
  fi
}

# entries_gone ROOT MENU: none of the installation's entries is left.
entries_gone() {
  [[ ! -e $2/cfgcodec.lnk ]] && ! key_exists "$1\\$uninstall_key" && ! key_exists "$1\\$progid_key" &&
    ! key_exists "$1\\$application_key" && ! reg_value "$1\\Software\\Classes\\.ini\\OpenWithProgids" "$progid" &&
    ! reg_value "$1\\Software\\Classes\\.cfg\\OpenWithProgids" "$progid" && verbs_gone "$1"
}
# run_registered ROOT VALUE [LOG]: runs the entry's command line VALUE as a
# management tool would and passes its exit code on: a quoted program, its
# arguments, then `_?=` and the rest of the line (no spaces in this test's
# folders, so the words reach the program as written).
run_registered() {
  local line program arguments
  line=$(reg_value "$1\\$uninstall_key" "$2") || fail "no $2"
  line=${line#REG_SZ }
  [[ $line =~ ^\"([^\"]+)\"(.*)\ (_\?=[^ ]+)$ ]] || fail "$2 \"$line\" is not \"PROGRAM\" ... _?=FOLDER"
  program=${BASH_REMATCH[1]}
  read -ra arguments <<<"${BASH_REMATCH[2]}"
  wine_run "$program" "${arguments[@]}" "${BASH_REMATCH[3]}" </dev/null >"${3:-/dev/null}" 2>&1
}
# restart_wine: stops the wineserver and boots it again, as a restart of
# Windows would, which carries out the deletions the uninstaller left for it.
restart_wine() {
  sh "$source_dir/scripts/windows/wine-session.sh" stop --wineprefix="$WINEPREFIX" >/dev/null 2>&1
  sh "$source_dir/scripts/windows/wine-session.sh" start --wineprefix="$WINEPREFIX" >/dev/null 2>&1 ||
    fail "Wine did not boot again"
}
temporary_files() { ls -A "$user_temp"; }
# uninstall ROOT DIR_W DIR MENU [KEPT...]: runs the entry's
# QuietUninstallString; when it returns 0, everything it made is gone, the
# files KEPT (the user's) are all that is left in the folder, but for the
# uninstaller's own file if it waits for the next restart; after one, that
# is gone too, and the temporary folder holds what it held before.
# With uninstall_how=pages, the entry's UninstallString instead, through its
# pages, ending on the box that names the folder keeping the user's files.
uninstall() {
  local root=$1 dir_w=$2 dir=$3 menu=$4 left wanted temporary status=0
  shift 4
  temporary=$(temporary_files)
  if [[ ${uninstall_how-} == pages ]]; then
    start_uninstaller "$root" "$dir_w"
    press_uninstall
    wait_until 60 visible "$uninstaller_box" || fail "the uninstaller showed no box naming the files it kept"
    wait_until 10 test -n "$(x_window "$uninstaller_box")" || fail "the box has no X window"
    expect_text "$uninstaller_box" 65535 "cfgcodec is removed. The files you made stay in $dir_w." "the uninstaller's last box"
    shot files-kept
    activate "$uninstaller_box"
    xdotool key Return
    # Its last page, Completed, waits for Close.
    wait_until 30 close_enabled || fail "no Close button: $(tree "$uninstaller_title")"
    press_uninstall
    uninstaller_wait || status=$?
  else
    run_registered "$root" QuietUninstallString "$work/uninstall.log" || status=$?
  fi
  [[ $status == 0 ]] || fail "the uninstaller failed with status $status: $(cat "$work/uninstall.log" 2>/dev/null)"
  entries_gone "$root" "$menu" || fail "the uninstaller returned with entries left behind"
  wanted=""
  [[ $# == 0 ]] || wanted=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
  left=$(ls -A "$dir" 2>/dev/null | { grep -vx Uninstall.exe || true; } | sort | tr '\n' ' ')
  [[ $left == "$wanted" ]] || fail "the uninstaller returned with \"$left\" in the folder, not \"$wanted\""
  restart_wine
  left=$( { ls -A "$dir" 2>/dev/null || true; } | sort | tr '\n' ' ')
  [[ $left == "$wanted" ]] || fail "after a restart the folder holds \"$left\", not \"$wanted\""
  [[ $# -gt 0 || ! -e $dir ]] || fail "the empty folder $dir is left"
  [[ $(temporary_files) == "$temporary" ]] ||
    fail "the uninstaller left in the temporary folder: $(diff <(echo "$temporary") <(temporary_files) | grep '^>')"
  expect_value "$other_key" Other.Program "REG_SZ"
}

# The installed window, started in the install folder as the shortcut starts
# it, and closed.
start_window() {
  program_w=$user_dir_w\\cfgcodec-gui.exe
  (cd "$user_dir" && exec "$WINELOADER" "$user_dir/cfgcodec-gui.exe" </dev/null >"$work/gui.log" 2>&1) &
  app_pid=$!
  wait_until 30 visible Form1 || fail "the installed window did not appear: $(cat "$work/gui.log")"
  wait_until 10 test -n "$(x_window Form1)" || fail "Form1 has no X window"
}
close_window() {
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}
# The uninstaller's pages, and its boxes (titled without the trailing space).
uninstaller_title='cfgcodec Uninstall '
uninstaller_box='cfgcodec Uninstall'
uninstaller_ended() { ! kill -0 "$uninstaller_pid" 2>/dev/null; }
# start_uninstaller ROOT DIR_W: the entry's UninstallString, up to its
# confirmation page.
start_uninstaller() {
  program_w=$2\\Uninstall.exe
  (run_registered "$1" UninstallString) &
  uninstaller_pid=$!
  wait_until 30 visible "$uninstaller_title" || fail "no confirmation page"
  wait_until 10 test -n "$(x_window "$uninstaller_title")" || fail "the confirmation page has no X window"
}
# press_uninstall: a click on the page's main button (Uninstall, Close).
press_uninstall() {
  local rectangle x y w h
  rectangle=$(field "$uninstaller_title" 1 6) || fail "no Uninstall button: $(tree "$uninstaller_title")"
  IFS=, read -r x y w h <<<"$rectangle"
  click "$uninstaller_title" $((x + w / 2)) $((y + h / 2))
}
# close_enabled: the last page's Close button is there and enabled.
close_enabled() {
  local style
  text_is "$uninstaller_title" 1 "&Close" && style=$(field "$uninstaller_title" 1 5) &&
    (( (style & 0x08000000) == 0 ))   # WS_DISABLED
}
# uninstaller_wait: the uninstaller's end; returns its exit code.
uninstaller_wait() {
  local code=0
  wait_until 60 uninstaller_ended || fail "the uninstaller did not end"
  wait "$uninstaller_pid" || code=$?
  uninstaller_pid=""
  return "$code"
}

# The context-menu entries' boxes and the window need a display.
mkdir -p "$shots"
rm -f "$shots"/*.png
display_start

# --- Per user, silently ------------------------------------------------------
wine_run "$setup" /S </dev/null >"$work/setup.log" 2>&1 || fail "the installer failed with status $?: $(cat "$work/setup.log")"
expect_installed HKCU "$user_dir_w" "$user_dir" "$user_menu" "$user_dir_w" ""
expect_verbs HKCU "$user_dir_w"
verbs_gone HKLM || fail "a per-user install wrote context-menu entries in HKLM"
exercise_verbs HKCU "$user_dir_w"

# The installed program runs from there and works.
shown=$(wine_run "$user_dir_w\\cfgcodec.exe" --version </dev/null 2>"$work/run.log" | tr -d '\r') ||
  fail "the installed cfgcodec.exe --version failed: $(cat "$work/run.log")"
[[ $shown == "cfgcodec $version" ]] || fail "the installed cfgcodec.exe says \"$shown\""

if [[ -n $with_window ]]; then
  # The first click: the window started as the shortcut starts it encodes the
  # default input beside it.
  printf '[Board]\r\nName=Per user\r\n' >"$user_dir/MBBIOSConfig.ini"
  start_window
  expect_text Form1 101 "$user_dir_w\\MBBIOSConfig.ini" "the default input"
  click Form1 496 148
  expect_text Form1 104 "Output File:\\x0A$user_dir_w\\ConfigEncoder.ini" "after Encoder"
  (cd "$work" && wine_run "$user_dir_w\\cfgcodec.exe" decode -o decoded.ini "$user_dir_w\\ConfigEncoder.ini") \
    </dev/null >"$work/run.log" 2>&1 || fail "ConfigEncoder.ini does not decode: $(cat "$work/run.log")"
  cmp -s "$work/decoded.ini" "$user_dir/MBBIOSConfig.ini" || fail "ConfigEncoder.ini decodes to something else"
  shot per-user-encoder

  # The window is running: uninstall and reinstall refuse and change nothing.
  state() {
    (cd "$user_dir" && sha256sum -- * && stat -c '%n %Y' -- *)
    wine_run reg query "HKCU\\$uninstall_key" </dev/null 2>&1
  }
  before=$(state)
  status=0
  run_registered HKCU QuietUninstallString "$work/uninstall.log" || status=$?
  [[ $status == 2 ]] || fail "a silent uninstall with the window open ended with $status, not 2"
  [[ $(state) == "$before" ]] || fail "a silent uninstall with the window open changed the installation"
  status=0
  wine_run "$setup" /S </dev/null >"$work/setup.log" 2>&1 || status=$?
  [[ $status == 2 ]] || fail "a silent reinstall with the window open ended with $status, not 2"
  [[ $(state) == "$before" ]] || fail "a silent reinstall with the window open changed the installation"
  visible Form1 || fail "the window closed during the refused runs"

  close_window

  # The window started while the confirmation page shows: Uninstall asks
  # for it to be closed, and Cancel changes nothing.
  start_uninstaller HKCU "$user_dir_w"
  start_window
  program_w=$user_dir_w\\Uninstall.exe
  press_uninstall
  wait_until 30 visible "$uninstaller_box" || fail "Uninstall with the window open showed no box"
  wait_until 10 test -n "$(x_window "$uninstaller_box")" || fail "the box has no X window"
  expect_text "$uninstaller_box" 65535 \
    "cfgcodec-gui.exe is running from $user_dir_w.\\x0D\\x0A\\x0D\\x0AClose it, then choose Retry." "the uninstaller's box"
  shot running-at-uninstall
  activate "$uninstaller_box"
  xdotool key Escape
  status=0
  uninstaller_wait || status=$?
  [[ $status == 2 ]] || fail "the uninstaller cancelled with the window open ended with $status, not 2"
  [[ $(state) == "$before" ]] || fail "the uninstaller cancelled with the window open changed the installation"
  close_window
fi
if [[ -n $with_window ]]; then
  # The user's own files stay: the window's default input and its output.
  # Through the uninstaller's pages, which say where.
  uninstall_how=pages uninstall HKCU "$user_dir_w" "$user_dir" "$user_menu" MBBIOSConfig.ini ConfigEncoder.ini
  rm -rf "$user_dir"
else
  uninstall HKCU "$user_dir_w" "$user_dir" "$user_menu"
fi

# --- For every user, silently, into another folder ---------------------------
wine_run "$setup" /S /AllUsers "/D=$all_dir_w" </dev/null >"$work/setup.log" 2>&1 ||
  fail "the all-users installer failed with status $?: $(cat "$work/setup.log")"
expect_installed HKLM "$all_dir_w" "$all_dir" "$all_menu" '%USERPROFILE%\Documents' " /AllUsers"
expect_verbs HKLM "$all_dir_w"
verbs_gone HKCU || fail "an all-users install wrote context-menu entries in HKCU"
exercise_verbs HKLM "$all_dir_w"
uninstall HKLM "$all_dir_w" "$all_dir" "$all_menu"

# --- Through the pages: the Finish page's offer to start the window ----------
# setup_title: the title of the setup's window (its own pages end in a space).
setup_title() {
  local window
  window=$(xdotool search --onlyvisible --name '^cfgcodec Setup ?$' 2>/dev/null | head -n1)
  [[ -n $window ]] && xdotool getwindowname "$window"
}
# on_page BUTTON: the setup shows a page whose main button reads BUTTON.
on_page() {
  local title
  title=$(setup_title) && text_is "$title" 1 "$1"
}
# through_pages BUTTON...: presses Return on each page, once its main button
# reads the next BUTTON; waits for the last page without pressing.
through_pages() {
  while [[ $# -gt 1 ]]; do
    wait_until 30 on_page "$1" || fail "the setup shows no page with \"$1\": $(tree "$(setup_title)")"
    activate "$(setup_title)"
    xdotool key Return
    shift
  done
  wait_until 60 on_page "$1" || fail "the setup shows no page with \"$1\": $(tree "$(setup_title)")"
}
# finish_offers_window: the Finish page's "Run cfgcodec" box is shown.
finish_offers_window() {
  local shown
  shown=$(field "$(setup_title)" 1203 7) || fail "no Run box on the Finish page: $(tree "$(setup_title)")"
  [[ $shown == 1 ]]
}
# pages_install ARGS...: the setup run with its pages up to Finish.
pages_install() {
  program_w=$(unix_to_windows "$setup")
  (exec "$WINELOADER" "$setup" "$@" </dev/null >"$work/setup.log" 2>&1) &
  setup_pid=$!
  through_pages "I &Agree" "&Next >" "&Install" "&Finish"
}
# pages_finish: Finish unticked, so that nothing starts, and the setup's end.
pages_finish() {
  local x y w h
  if finish_offers_window; then
    IFS=, read -r x y w h <<<"$(field "$(setup_title)" 1203 6)"
    click "$(setup_title)" $((x + 8)) $((y + h / 2))
  fi
  activate "$(setup_title)"
  xdotool key Return
  status=0
  wait_until 30 setup_ended || fail "the setup did not end after Finish"
  wait "$setup_pid" || status=$?
  setup_pid=""
  [[ $status == 0 ]] || fail "the setup through its pages ended with $status: $(cat "$work/setup.log")"
}
setup_ended() { ! kill -0 "$setup_pid" 2>/dev/null; }

if [[ -n $with_window ]]; then
  pages_install
  finish_offers_window || fail "per user, the Finish page does not offer to start the window"
  pages_finish
  uninstall HKCU "$user_dir_w" "$user_dir" "$user_menu"
  pages_install /AllUsers "/D=$all_dir_w"
  shot all-users-finish
  ! finish_offers_window || fail "for every user, the Finish page offers to start the window elevated"
  pages_finish
  uninstall HKLM "$all_dir_w" "$all_dir" "$all_menu"
fi

echo "installer: 1 passed, 0 failed"
