#!/bin/bash
# The Windows Installer package under Wine's msiexec, silently. Packs the
# build folder as `make windows` does, and a second package of the same files
# with a lower version. Then:
#
# - what windows-msi.sh refuses: a version that is not x.y.z numbers, a file
#   name it would have to quote; neither leaves an output behind;
# - the summary information says that installing needs no elevation;
# - per user (no ALLUSERS): the lower version, then the build's over it. One
#   copy in %LOCALAPPDATA%\Programs\cfgcodec holding exactly the zip's files,
#   one uninstall entry (the build's, with its InstallLocation), the
#   Start-menu shortcut starting the window in the install folder, "Open
#   with" entries and the context-menu entries in HKCU only, each entry run
#   from its registered command line on real files with the boxes and files
#   it leaves (Verbs.sh); the installed cfgcodec.exe works; the lower version
#   again is refused and changes nothing, and so is the build's with
#   ALLUSERS=1 (a second copy for everyone);
# - for every user: the lower version with ALLUSERS=1; the build's without
#   it is refused and changes nothing; with it, it replaces the lower one in
#   place, and the same is checked in Program Files, HKLM and the all-users
#   Start menu;
# - in both scopes, each of the usual removal commands, run with /qn and
#   without ALLUSERS, leaves no file, registry entry or shortcut: `msiexec /x
#   PACKAGE.msi`, `msiexec /x {product code}` and the entry's UninstallString
#   as it is registered.
#
# Wine's msiexec keeps every uninstall entry in HKLM, per-user installs too,
# so the entry is looked for in both roots.
#
# Usage: Msi.sh SOURCE_DIR BUILD_DIR WINEPREFIX VERSION SHELL_LINK_EXE WINDOW_TEXT_EXE FAKE_EDITOR_EXE
#               SCREENSHOT_DIR
set -euo pipefail

[[ $# -eq 8 ]] || {
  echo "usage: Msi.sh SOURCE_DIR BUILD_DIR WINEPREFIX VERSION SHELL_LINK_EXE WINDOW_TEXT_EXE FAKE_EDITOR_EXE SCREENSHOT_DIR" >&2
  exit 2
}
source_dir=$(realpath "$1") build_dir=$(realpath "$2") version=$4 link_helper=$(realpath "$5")
helper=$(realpath "$6") fake_editor=$(realpath "$7") shots=$(realpath -m "$8")
# shellcheck source=WineTest.sh
source "$(dirname "$0")/WineTest.sh"
# shellcheck source=WineDisplay.sh
source "$(dirname "$0")/WineDisplay.sh"
# shellcheck source=ResultBoxes.sh
source "$(dirname "$0")/ResultBoxes.sh"
# shellcheck source=Verbs.sh
source "$(dirname "$0")/Verbs.sh"
wine_setup "$3"

uninstall_roots=('HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall'
                 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall')
all_dir_w='C:\Program Files\cfgcodec'
all_dir=$WINEPREFIX/drive_c/Program\ Files/cfgcodec
all_menu=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs
work=$(mktemp -d "${TMPDIR:-/tmp}/cfgcodec-msi-XXXXXX")
user_dir="" user_menu="" xvfb_pid=""
# Where the package remembers an installation of each scope.
scope_key='Software\cfgcodec'

msi_w() { unix_to_windows "$work/$1"; }
# Whatever happens, leave the prefix without an installation of ours.
remove_installation() {
  local package
  for package in new.msi old.msi; do
    [[ -f $work/$package ]] && wine_run msiexec /x "$(msi_w "$package")" /qn </dev/null >/dev/null 2>&1
    [[ -f $work/$package ]] && wine_run msiexec /x "$(msi_w "$package")" ALLUSERS=1 /qn </dev/null >/dev/null 2>&1
  done
  [[ -n $user_dir ]] && rm -rf "$user_dir" "$user_menu/cfgcodec.lnk"
  rm -rf "$all_dir" "$all_menu/cfgcodec.lnk"
  wine_run reg delete "HKCU\\$scope_key" /f </dev/null >/dev/null 2>&1
  wine_run reg delete "HKLM\\$scope_key" /f </dev/null >/dev/null 2>&1
  remove_verbs HKCU
  remove_verbs HKLM
  return 0
}
cleanup() {
  status=$?
  if [[ $status -ne 0 && -n $xvfb_pid ]]; then
    (shot failure) 2>/dev/null || true
  fi
  [[ -n $windowless_pid ]] && kill "$windowless_pid" 2>/dev/null || true
  [[ $status -ne 0 ]] && remove_installation
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  wine_leave
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

# entries: the uninstall keys, in either root, whose DisplayName is cfgcodec.
entries() {
  local root
  for root in "${uninstall_roots[@]}"; do
    wine_run reg query "$root" /s </dev/null 2>/dev/null | tr -d '\r' |
      awk '/^HKEY_/ { key = $0 } /^    DisplayName    REG_SZ    cfgcodec$/ { print key }'
  done
}
product_code() { msiinfo export "$work/$1" Property | tr -d '\r' | awk -F'\t' '$1 == "ProductCode" { print $2 }'; }

wine_join "$source_dir/scripts/windows/wine-session.sh"
user_dir_w="$(windows_variable LOCALAPPDATA)\\Programs\\cfgcodec"
user_dir=$(to_unix "$user_dir_w")
user_menu=$(to_unix "$(windows_variable APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs")
[[ -n $user_dir && -n $user_menu ]] || fail "cannot find the user's folders in the prefix"
# A run that was killed may have left its installation behind.
if [[ -e $user_dir || -e $all_dir || -n $(entries) ]] || ! verbs_gone HKCU || ! verbs_gone HKLM ||
  key_exists "HKCU\\$scope_key" || key_exists "HKLM\\$scope_key"; then
  echo "note: removing an installation left by an earlier run"
  for key in $(entries | sed -n 's/.*\\\({[0-9A-F-]*}\)$/\1/p'); do
    wine_run msiexec /x "$key" /qn </dev/null >/dev/null 2>&1 || true
  done
  remove_installation
  [[ -z $(entries) ]] || fail "an earlier installation cannot be removed: $(entries)"
fi

# --- Package the build folder, and a lower version of it ----------------------
package_unpacked "" "$work/new.msi"
sh "$source_dir/scripts/windows/windows-msi.sh" "$zipped" "$work/old.msi" 0.9.0 >"$work/package.log" 2>&1 ||
  fail "the lower version's package failed: $(cat "$work/package.log")"
new_code=$(product_code new.msi) old_code=$(product_code old.msi)
[[ $new_code =~ ^\{[0-9A-F-]{36}\}$ && $new_code != "$old_code" ]] ||
  fail "product codes \"$new_code\" and \"$old_code\": not two distinct codes"

# Bit 8 of the word count: elevated privileges are not required, so that a
# standard user's msiexec installs per user without asking for them.
word_count=$(msiinfo suminfo "$work/new.msi" | sed -n 's/^Source: \([0-9]*\) .*/\1/p')
[[ -n $word_count ]] && ((word_count & 8)) || fail "the word count is \"$word_count\": it asks for elevation"

# What the package builder refuses, and leaves no output for.
mkdir "$work/odd"
cp "$zipped"/* "$work/odd/"
cp "$zipped/README.txt" "$work/odd/read me&.txt"
refused=(
  "$zipped|1.0-beta|not a version of numbers"
  "$zipped||not a version of numbers"
  "$work/odd|$version|a file name of other characters"
  "$work/none|$version|not a folder"
)
for case in "${refused[@]}"; do
  IFS='|' read -r folder wanted reason <<<"$case"
  status=0
  sh "$source_dir/scripts/windows/windows-msi.sh" "$folder" "$work/refused.msi" "$wanted" >"$work/refused.log" 2>&1 ||
    status=$?
  [[ $status == 1 ]] || fail "windows-msi.sh $folder \"$wanted\" ended with $status, not 1"
  grep -q "^windows-msi: .*$reason" "$work/refused.log" || fail "windows-msi.sh $folder \"$wanted\": $(cat "$work/refused.log")"
  [[ ! -e $work/refused.msi && ! -e $work/refused.msi.part ]] || fail "windows-msi.sh $folder \"$wanted\" left an output"
done

# --- Checks shared by both modes ----------------------------------------------
# expect_installed ROOT DIR_W DIR MENU FOLDER: one copy holding exactly the
# zip's files, one uninstall entry (the build's), the shortcut starting the
# window in FOLDER, the "Open with" entries in ROOT and not in the other.
expect_installed() {
  local root=$1 dir_w=$2 dir=$3 menu=$4 folder=$5 other=HKLM
  [[ $root == HKLM ]] && other=HKCU
  local expected installed
  expected=$(cd "$zipped" && ls -A | sort | tr '\n' ' ')
  installed=$(cd "$dir" && ls -A | sort | tr '\n' ' ')
  [[ $installed == "$expected" ]] || fail "installed files: $installed; expected: $expected"
  for f in "$zipped"/*; do
    cmp -s "$f" "$dir/$(basename "$f")" || fail "$(basename "$f") differs from the zip's"
  done
  local other_dir=$all_dir
  [[ $root == HKLM ]] && other_dir=$user_dir
  [[ ! -e $other_dir ]] || fail "a second copy in $other_dir"

  local found
  found=$(entries)
  [[ $(wc -l <<<"$found") == 1 && -n $found ]] || fail "not one uninstall entry: ${found:-none}"
  [[ $found == *"\\$new_code" ]] || fail "the uninstall entry $found is not the build's $new_code"
  local key=${found/HKEY_LOCAL_MACHINE/HKLM}
  key=${key/HKEY_CURRENT_USER/HKCU}
  expect_value "$key" DisplayVersion "REG_SZ $version"
  expect_value "$key" Publisher "REG_SZ cfgcodec developers"
  expect_value "$key" NoModify "REG_DWORD 0x1"
  expect_value "$key" NoRepair "REG_DWORD 0x1"
  expect_value "$key" InstallLocation "REG_SZ $dir_w\\"
  uninstall_command=$(reg_value "$key" UninstallString) || fail "no UninstallString"

  shown=$(wine_run "$dir_w\\cfgcodec.exe" --version </dev/null 2>"$work/run.log" | tr -d '\r') ||
    fail "the installed cfgcodec.exe --version failed: $(cat "$work/run.log")"
  [[ $shown == "cfgcodec $version" ]] || fail "the installed cfgcodec.exe says \"$shown\""

  if [[ -n $with_window ]]; then
    expect_window_entries "$root" "$dir_w" "$menu" "$folder"
    ! key_exists "$other\\$progid_key" || fail "the file type is in $other too"
    ! reg_value "$other\\Software\\Classes\\.ini\\OpenWithProgids" "$progid" >/dev/null ||
      fail "the Open-with entry is in $other too"
  fi
}

# gone ROOT DIR MENU: nothing of the installation is left.
gone() {
  [[ ! -e $2 && ! -e $3/cfgcodec.lnk && -z $(entries) ]] && ! key_exists "$1\\$progid_key" &&
    ! key_exists "$1\\$scope_key" &&
    ! key_exists "$1\\$application_key" && ! reg_value "$1\\Software\\Classes\\.ini\\OpenWithProgids" "$progid" &&
    ! reg_value "$1\\Software\\Classes\\.cfg\\OpenWithProgids" "$progid" && verbs_gone "$1"
}
# uninstall HOW ROOT DIR MENU: removes the installation silently, without
# saying which scope it is in, and checks that everything is gone. HOW is
# package (msiexec /x PACKAGE.msi), code (msiexec /x {product code}) or entry
# (the entry's UninstallString, MsiExec.exe /X{code}, as registered).
uninstall() {
  local command
  case $1 in
    package) command=(msiexec /x "$(msi_w new.msi)") ;;
    code) command=(msiexec /x "$new_code") ;;
    entry)
      command=$(reg_value "$(entries | sed 's/^HKEY_LOCAL_MACHINE/HKLM/; s/^HKEY_CURRENT_USER/HKCU/')" UninstallString) ||
        fail "no UninstallString"
      command=${command#* }
      [[ $command =~ ^MsiExec\.exe\ /X\{[0-9A-F-]+\}$ ]] || fail "UninstallString \"$command\" is not MsiExec.exe /X{code}"
      read -ra command <<<"$command" ;;
  esac
  wine_run "${command[@]}" /qn </dev/null >"$work/uninstall.log" 2>&1 ||
    fail "${command[*]} /qn failed with status $?: $(cat "$work/uninstall.log")"
  wait_until 30 gone "$2" "$3" "$4" ||
    fail "after ${command[*]} /qn, left behind: $(ls -A "$3" 2>&1 | tr '\n' ' ') $(entries)" \
      "$(key_exists "$2\\$progid_key" && echo "$2's file type")" "$(key_exists "$2\\$scope_key" && echo "$2\\$scope_key")"
}
# refused PACKAGE ARGS...: msiexec /i PACKAGE ARGS /qn fails and changes
# nothing of the installation in DIR ($state_dir).
installation_state() { (cd "$state_dir" && sha256sum -- * && stat -c '%n %Y' -- *); entries; }
refused() {
  local before status=0
  before=$(installation_state)
  wine_run msiexec /i "$(msi_w "$1")" "${@:2}" /qn </dev/null >"$work/install.log" 2>&1 || status=$?
  [[ $status != 0 ]] || fail "msiexec /i $1 ${*:2} was not refused"
  [[ $(installation_state) == "$before" ]] || fail "the refused msiexec /i $1 ${*:2} changed the installation"
  [[ ! -e $other_dir ]] || fail "the refused msiexec /i $1 ${*:2} made a copy in $other_dir"
}
install() {
  wine_run msiexec /i "$(msi_w "$1")" "${@:2}" /qn </dev/null >"$work/install.log" 2>&1 ||
    fail "msiexec /i $1 ${*:2} failed with status $?: $(cat "$work/install.log")"
}

# The context-menu entries' boxes need a display.
mkdir -p "$shots"
rm -f "$shots"/*.png
display_start

# --- Per user: the lower version, then the build's over it --------------------
install old.msi
[[ -f $user_dir/cfgcodec.exe ]] || fail "the lower version did not install into $user_dir"
install new.msi
# Windows Installer writes a folder with its closing backslash.
expect_installed HKCU "$user_dir_w" "$user_dir" "$user_menu" "$user_dir_w\\"
expect_verbs HKCU "$user_dir_w"
verbs_gone HKLM || fail "a per-user install wrote context-menu entries in HKLM"
exercise_verbs HKCU "$user_dir_w"
# The lower version over it is refused and changes nothing; so is a second
# copy for everyone.
state_dir=$user_dir other_dir=$all_dir
refused old.msi
refused new.msi ALLUSERS=1
for how in package code entry; do
  [[ $how == package ]] || install new.msi
  uninstall "$how" HKCU "$user_dir" "$user_menu"
done

# --- For every user: the lower version, then the build's over it --------------
install old.msi ALLUSERS=1
[[ -f $all_dir/cfgcodec.exe ]] || fail "the lower version did not install into $all_dir"
# Without ALLUSERS=1 the build's would be a second copy, per user.
state_dir=$all_dir other_dir=$user_dir
refused new.msi
install new.msi ALLUSERS=1
expect_installed HKLM "$all_dir_w" "$all_dir" "$all_menu" ""
expect_verbs HKLM "$all_dir_w"
verbs_gone HKCU || fail "an all-users install wrote context-menu entries in HKCU"
exercise_verbs HKLM "$all_dir_w"
for how in package code entry; do
  [[ $how == package ]] || install new.msi ALLUSERS=1
  uninstall "$how" HKLM "$all_dir" "$all_menu"
done

echo "msi: 1 passed, 0 failed"
