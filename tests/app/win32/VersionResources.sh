#!/bin/bash
# The version resources of the shipped Windows programs, read back under Wine
# with GetFileVersionInfoW (version_info.exe) as Explorer's Properties,
# Details shows them: the fixed file and product versions, the product and
# company names, the copyright, and each program's own description and file
# name. (The installer's own resource is checked by Installer.sh, which builds
# it.)
#
# Usage: VersionResources.sh SOURCE_DIR VERSION_INFO_EXE WINEPREFIX VERSION (EXE DESCRIPTION)...
set -euo pipefail

[[ $# -ge 6 && $(( ($# - 4) % 2 )) -eq 0 ]] ||
  { echo "usage: VersionResources.sh SOURCE_DIR VERSION_INFO_EXE WINEPREFIX VERSION (EXE DESCRIPTION)..." >&2; exit 2; }
source_dir=$(realpath "$1") helper=$(realpath "$2") version=$4
# shellcheck source=WineTest.sh
source "$(dirname "$0")/WineTest.sh"
wine_setup "$3"
trap wine_leave EXIT
wine_join "$source_dir/scripts/windows/wine-session.sh"
shift 4

# expect_version FILE DESCRIPTION ORIGINAL_NAME: FILE's resource says what
# every shipped file must, and DESCRIPTION and ORIGINAL_NAME.
expect_version() {
  local shown
  shown=$(wine_run "$helper" "$(unix_to_windows "$1")" </dev/null 2>&1 | tr -d '\r') ||
    fail "$1: no version resource: $shown"
  local line
  for line in "fixed	$version.0,$version.0" "ProductName	cfgcodec" "ProductVersion	$version" \
              "FileVersion	$version" "CompanyName	cfgcodec developers" \
              "LegalCopyright	Copyright (c) 2026 cfgcodec developers" "FileDescription	$2" \
              "OriginalFilename	$3"; do
    grep -Fxq "$line" <<<"$shown" || fail "$1: the version resource lacks \"$line\": $shown"
  done
  echo "$(basename "$1"):"
  sed 's/^/  /' <<<"$shown"
}

checked=0
while [[ $# -gt 0 ]]; do
  expect_version "$(realpath "$1")" "$2" "$(basename "$1")"
  checked=$((checked + 1))
  shift 2
done
echo "version resources: $checked passed, 0 failed"
