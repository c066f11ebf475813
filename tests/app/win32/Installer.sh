#!/bin/bash
# The Windows installer under Wine: packs the build folder as `make windows`
# does (zip and installer), installs silently into C:\Tools\cfgcodec, checks
# the installed files against the zip's, runs the installed cfgcodec.exe, and
# checks the uninstall entry and the Start-menu folder. Then uninstalls
# silently and waits until the folder, the Start-menu entries and the registry
# keys are gone: the uninstaller copies itself to %TEMP% and returns at once,
# so its work ends later.
#
# Usage: Installer.sh SOURCE_DIR BUILD_DIR WINEPREFIX VERSION
set -euo pipefail

[[ $# -eq 4 ]] || { echo "usage: Installer.sh SOURCE_DIR BUILD_DIR WINEPREFIX VERSION" >&2; exit 2; }
source_dir=$(realpath "$1") build_dir=$(realpath "$2") version=$4
# shellcheck source=WineTest.sh
source "$(dirname "$0")/WineTest.sh"
wine_setup "$3"

install_windows='C:\Tools\cfgcodec'
install_dir=$WINEPREFIX/drive_c/Tools/cfgcodec
start_menu=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/cfgcodec
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\cfgcodec'
vendor_key='HKLM\Software\cfgcodec'

work=$(mktemp -d "${TMPDIR:-/tmp}/cfgcodec-installer-XXXXXX")
# The installer makes C:\Tools; a fresh prefix gets it removed again.
tools_existed=""
[[ -e $WINEPREFIX/drive_c/Tools ]] && tools_existed=yes
# Whatever happens, leave the prefix as it was found: no installation.
remove_installation() {
  rm -rf "$install_dir" "$start_menu"
  wine_run reg delete "$uninstall_key" /f </dev/null >/dev/null 2>&1 || true
  wine_run reg delete "$vendor_key" /f </dev/null >/dev/null 2>&1 || true
}
cleanup() {
  status=$?
  if [[ $status -ne 0 ]]; then
    remove_installation
  fi
  [[ -n $tools_existed ]] || rmdir "$WINEPREFIX/drive_c/Tools" 2>/dev/null || true
  wine_leave
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

key_exists() {
  wine_run reg query "$1" </dev/null >/dev/null 2>&1
}

wine_join "$source_dir/scripts/windows/wine-session.sh"
# A run that was killed may have left its installation behind.
if [[ -e $install_dir ]] || key_exists "$uninstall_key"; then
  echo "note: removing an installation left by an earlier run"
  remove_installation
fi

# --- Package the build folder -----------------------------------------------
name=cfgcodec-$version-windows-x86_64
sh "$source_dir/scripts/windows/windows-package.sh" "$build_dir" "$work/$name.zip" "$source_dir/README.md" \
  "$work/$name-setup.exe" >"$work/package.log" 2>&1 || fail "packaging failed: $(cat "$work/package.log")"
mkdir "$work/zip"
(cd "$work/zip" && unzip -q "../$name.zip") || fail "the zip does not unpack"
zipped=$work/zip/$name
[[ -f $zipped/cfgcodec.exe ]] || fail "the zip has no cfgcodec.exe"
with_window=""
[[ -f $zipped/cfgcodec-gui.exe ]] && with_window=yes

# --- Install ----------------------------------------------------------------
wine_run "$work/$name-setup.exe" /S "/D=$install_windows" </dev/null >"$work/setup.log" 2>&1 ||
  fail "the installer failed with status $?: $(cat "$work/setup.log")"
wait_until 30 test -f "$install_dir/Uninstall.exe" || fail "no Uninstall.exe in $install_windows"

# The install folder holds exactly the zip's files, byte for byte, and the uninstaller.
expected=$( (cd "$zipped" && ls -A; echo Uninstall.exe) | sort | tr '\n' ' ')
installed=$(cd "$install_dir" && ls -A | sort | tr '\n' ' ')
[[ $installed == "$expected" ]] || fail "installed files: $installed; expected: $expected"
for f in "$zipped"/*; do
  cmp -s "$f" "$install_dir/$(basename "$f")" || fail "$(basename "$f") differs from the zip's"
done

# The installed program runs from there and works.
shown=$(wine_run "$install_windows\\cfgcodec.exe" --version </dev/null 2>"$work/run.log" | tr -d '\r') ||
  fail "the installed cfgcodec.exe --version failed: $(cat "$work/run.log")"
[[ $shown == "cfgcodec $version" ]] || fail "the installed cfgcodec.exe says \"$shown\""
printf '[Board]\r\nName=Installed\r\n' >"$work/plain.ini"
(cd "$work" && wine_run "$install_windows\\cfgcodec.exe" encode -o encoded.ini plain.ini &&
   wine_run "$install_windows\\cfgcodec.exe" decode -o decoded.ini encoded.ini) </dev/null >"$work/run.log" 2>&1 ||
  fail "the installed cfgcodec.exe cannot encode and decode: $(cat "$work/run.log")"
cmp -s "$work/plain.ini" "$work/decoded.ini" || fail "the installed cfgcodec.exe does not round-trip a file"

# The uninstall entry names the uninstaller and the version.
entry=$(wine_run reg query "$uninstall_key" </dev/null 2>/dev/null | tr -d '\r') || fail "no uninstall key $uninstall_key"
grep -Fq "UninstallString    REG_SZ    \"$install_windows\\Uninstall.exe\"" <<<"$entry" ||
  fail "the uninstall key does not name the uninstaller: $entry"
grep -Eq "DisplayVersion +REG_SZ +$version\$" <<<"$entry" || fail "the uninstall key lacks the version: $entry"

# Start menu: the uninstaller, and the window program when it is packed.
[[ -f $start_menu/Uninstall.lnk ]] || fail "no Uninstall.lnk in the Start menu"
if [[ -n $with_window ]]; then
  [[ -f $start_menu/cfgcodec.lnk ]] || fail "no Start-menu entry for the window program"
  LC_ALL=C grep -aq 'cfgcodec-gui\.exe' "$start_menu/cfgcodec.lnk" ||
    fail "the Start-menu entry does not start cfgcodec-gui.exe"
fi

# --- Uninstall --------------------------------------------------------------
wine_run "$install_windows\\Uninstall.exe" /S </dev/null >"$work/uninstall.log" 2>&1 ||
  fail "the uninstaller failed with status $?: $(cat "$work/uninstall.log")"
gone() { [[ ! -e $install_dir && ! -e $start_menu ]] && ! key_exists "$uninstall_key" && ! key_exists "$vendor_key"; }
wait_until 60 gone || fail "60 s after uninstalling, left behind: $(ls -A "$install_dir" "$start_menu" 2>&1 | tr '\n' ' ')$(key_exists "$uninstall_key" && echo " the uninstall key")$(key_exists "$vendor_key" && echo " $vendor_key")"

echo "installer: 1 passed, 0 failed"
