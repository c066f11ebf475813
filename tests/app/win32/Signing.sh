#!/bin/bash
# Signing a Windows build with a certificate made here (openssl req -x509,
# then a PKCS#12 file with a password in a file), as `make windows
# SIGN_PFX=... SIGN_PASS_FILE=...` does:
#
# - unsigned by default: without the variables the zip's programs carry no
#   signature;
# - refused: a wrong password, a missing key file, and only one of the two
#   variables end with an error and leave no output;
# - signed: osslsigncode verifies both programs, the installer and the MSI
#   against the test certificate, and the uninstaller the installer writes;
#   the signed cfgcodec.exe, installer, uninstaller and MSI still run under
#   Wine (installed and removed silently, per user).
#
# Usage: Signing.sh SOURCE_DIR BUILD_DIR WINEPREFIX VERSION
set -euo pipefail

[[ $# -eq 4 ]] || { echo "usage: Signing.sh SOURCE_DIR BUILD_DIR WINEPREFIX VERSION" >&2; exit 2; }
source_dir=$(realpath "$1") build_dir=$(realpath "$2") version=$4
# shellcheck source=WineTest.sh
source "$(dirname "$0")/WineTest.sh"
wine_setup "$3"

work=$(mktemp -d "${TMPDIR:-/tmp}/cfgcodec-signing-XXXXXX")
user_dir=""
cleanup() {
  status=$?
  if [[ $status -ne 0 && -n $user_dir ]]; then
    [[ -f $work/signed.msi ]] && wine_run msiexec /x "$(unix_to_windows "$work/signed.msi")" /qn </dev/null >/dev/null 2>&1
    [[ -x $user_dir/Uninstall.exe ]] && wine_run "$user_dir_w\\Uninstall.exe" /S "_?=$user_dir_w" </dev/null >/dev/null 2>&1
    rm -rf "$user_dir"
  fi
  wine_leave
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

package() { # package OUTPUT_STEM: the zip, setup and MSI of the build folder
  sh "$source_dir/scripts/windows/windows-package.sh" "$build_dir" "$work/$1.zip" \
    "$source_dir/packaging/windows/README.txt" "$source_dir/LICENSE" "$work/$1-setup.exe" "$work/$1.msi"
}
verify() { osslsigncode verify -CAfile "$work/cert.pem" -in "$1" >"$work/verify.log" 2>&1; }
unpack() { # unpack ZIP FOLDER
  mkdir "$work/$2"
  (cd "$work/$2" && unzip -q "../$1") || fail "$1 does not unpack"
}

# --- The test certificate ----------------------------------------------------
printf 'test-password\n' >"$work/pass"
printf 'wrong-password\n' >"$work/wrong"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 2 \
  -subj "/CN=cfgcodec test signer" -addext "extendedKeyUsage=codeSigning" >"$work/openssl.log" 2>&1 ||
  fail "openssl req: $(cat "$work/openssl.log")"
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/test.pfx" \
  -passout "file:$work/pass" >"$work/openssl.log" 2>&1 || fail "openssl pkcs12: $(cat "$work/openssl.log")"

# --- Unsigned without the variables ------------------------------------------
env -u CFGCODEC_SIGN_PFX -u CFGCODEC_SIGN_PASS_FILE \
  sh "$source_dir/scripts/windows/windows-package.sh" "$build_dir" "$work/plain.zip" \
  "$source_dir/packaging/windows/README.txt" "$source_dir/LICENSE" >"$work/package.log" 2>&1 ||
  fail "the unsigned zip failed: $(cat "$work/package.log")"
unpack plain.zip plain
! verify "$work/plain/plain/cfgcodec.exe" || fail "an unsigned build's cfgcodec.exe verifies"
grep -qi "no signature" "$work/verify.log" || fail "osslsigncode on an unsigned program: $(cat "$work/verify.log")"

# --- Refused ---------------------------------------------------------------------
refused=(
  "$work/test.pfx|$work/wrong|osslsigncode failed"
  "$work/missing.pfx|$work/pass|missing.pfx: not a readable file"
  "$work/test.pfx||needs both"
  "|$work/pass|needs both"
)
for case in "${refused[@]}"; do
  IFS='|' read -r pfx pass reason <<<"$case"
  status=0
  CFGCODEC_SIGN_PFX=$pfx CFGCODEC_SIGN_PASS_FILE=$pass package refused >"$work/package.log" 2>&1 || status=$?
  [[ $status != 0 ]] || fail "signing with \"$pfx\" and \"$pass\" succeeded"
  grep -q "$reason" "$work/package.log" || fail "signing with \"$pfx\" and \"$pass\": $(cat "$work/package.log")"
  leftovers=$(find "$work" -maxdepth 1 -name 'refused*')
  [[ -z $leftovers ]] || fail "signing with \"$pfx\" and \"$pass\" left $leftovers"
done

# --- Signed --------------------------------------------------------------------
CFGCODEC_SIGN_PFX=$work/test.pfx CFGCODEC_SIGN_PASS_FILE=$work/pass package signed >"$work/package.log" 2>&1 ||
  fail "signed packaging failed: $(cat "$work/package.log")"
unpack signed.zip zip
zipped=$work/zip/signed
signed_files=("$zipped"/*.exe "$work/signed-setup.exe" "$work/signed.msi")
for f in "${signed_files[@]}"; do
  verify "$f" || fail "$(basename "$f") does not verify: $(cat "$work/verify.log")"
  grep -q "cfgcodec test signer" "$work/verify.log" || fail "$(basename "$f") is not signed by the test certificate"
done
[[ ${#signed_files[@]} -ge 3 ]] || fail "the zip holds no programs"
[[ -f $zipped/cfgcodecw.exe ]] || fail "the signed zip has no cfgcodecw.exe"
echo "signing: ${#signed_files[@]} files verified"

wine_join "$source_dir/scripts/windows/wine-session.sh"
shown=$(wine_run "$zipped/cfgcodec.exe" --version </dev/null 2>"$work/run.log" | tr -d '\r') ||
  fail "the signed cfgcodec.exe --version failed: $(cat "$work/run.log")"
[[ $shown == "cfgcodec $version" ]] || fail "the signed cfgcodec.exe says \"$shown\""

user_dir_w="$(wine_run cmd /c echo '%LOCALAPPDATA%' </dev/null 2>/dev/null | tr -d '\r')\\Programs\\cfgcodec"
user_dir=$(wine_run winepath -u "$user_dir_w" </dev/null 2>/dev/null | tr -d '\r' | sed 's:/$::')
[[ -n $user_dir && ! -e $user_dir ]] || fail "cannot find the user's install folder, or it is in use: $user_dir"

# The signed installer installs; the uninstaller it wrote is signed and runs.
wine_run "$work/signed-setup.exe" /S </dev/null >"$work/setup.log" 2>&1 || fail "the signed setup failed: $(cat "$work/setup.log")"
verify "$user_dir/Uninstall.exe" || fail "the uninstaller does not verify: $(cat "$work/verify.log")"
wine_run "$user_dir_w\\Uninstall.exe" /S "_?=$user_dir_w" </dev/null >"$work/uninstall.log" 2>&1 ||
  fail "the signed uninstaller failed: $(cat "$work/uninstall.log")"
# Run in place under Wine, it leaves its own file for the next restart.
rm -f "$user_dir/Uninstall.exe"
rmdir "$user_dir" || fail "the uninstaller left $(ls -A "$user_dir")"

# The signed MSI installs and uninstalls.
wine_run msiexec /i "$(unix_to_windows "$work/signed.msi")" /qn </dev/null >"$work/msi.log" 2>&1 ||
  fail "the signed MSI did not install: $(cat "$work/msi.log")"
[[ -f $user_dir/cfgcodec.exe ]] || fail "the signed MSI installed no cfgcodec.exe"
wine_run msiexec /x "$(unix_to_windows "$work/signed.msi")" /qn </dev/null >"$work/msi.log" 2>&1 ||
  fail "the signed MSI did not uninstall: $(cat "$work/msi.log")"
[[ ! -e $user_dir ]] || fail "the signed MSI's uninstall left $(ls -A "$user_dir")"

echo "signing: 1 passed, 0 failed"
