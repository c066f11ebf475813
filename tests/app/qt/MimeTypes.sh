#!/bin/bash
# The window's MIME description as a file manager reads it: built into a MIME
# database of its own beside the system's description, an INI or .cfg file
# is INI text by its name and an encoded one the encoded type by its
# signature, whatever its name; the desktop entry offers the window for both.
# Usage: MimeTypes.sh MIME_XML DESKTOP_ENTRY SYSTEM_MIME_XML
set -euo pipefail

xml=$1 desktop=$2 system=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/cfgcodec-mime-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/data/mime/packages" "$work/home" "$work/files"
cp "$system" "$xml" "$work/data/mime/packages/"
update-mime-database "$work/data/mime" >"$work/update.log" 2>&1 ||
  fail "update-mime-database refused the description: $(cat "$work/update.log")"

printf '[Board]\r\nName=x\r\n' >"$work/files/board.ini"
cp "$work/files/board.ini" "$work/files/board.cfg"
printf '\x8a\xc3\x00\x00\x00\x00' >"$work/files/sealed.ini"
cp "$work/files/sealed.ini" "$work/files/sealed.cfg"
cp "$work/files/sealed.ini" "$work/files/sealed"
type_of() {
  XDG_DATA_HOME=$work/home XDG_DATA_DIRS=$work/data gio info -a standard::content-type "$work/files/$1" |
    sed -n 's/^ *standard::content-type: //p'
}
passed=0
while read -r name expected; do
  got=$(type_of "$name")
  [[ $got == "$expected" ]] || fail "$name is $got, not $expected"
  passed=$((passed + 1))
done <<'CASES'
board.ini text/x-ini
board.cfg text/x-ini
sealed.ini application/x-cfgcodec-encoded
sealed.cfg application/x-cfgcodec-encoded
sealed application/x-cfgcodec-encoded
CASES

grep -qx 'Exec=cfgcodec-gui %f' "$desktop" || fail "the desktop entry does not pass one file: $(grep '^Exec=' "$desktop")"
grep -qx 'MimeType=text/x-ini;application/x-cfgcodec-encoded;' "$desktop" ||
  fail "the desktop entry does not offer the window for both types: $(grep '^MimeType=' "$desktop" || true)"
echo "mime types: $((passed + 2)) passed, 0 failed"
