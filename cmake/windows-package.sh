#!/bin/sh
# Packs a cross-built Windows build folder into a zip for people on Windows:
# its installed programs (stripped) at the top, each installed manual page as
# plain text with Windows line ends, and the README.
#
#   windows-package.sh BUILD_DIR OUTPUT.zip README
#
# What goes in is what the project's install() rules put under bin/ and
# share/man/man1/; the zip holds one folder named like OUTPUT without .zip.
# Needs zip and groff, not Wine.
set -eu

if [ $# -ne 3 ]; then
  echo "usage: windows-package.sh BUILD_DIR OUTPUT.zip README" >&2
  exit 2
fi
build=$1
case $2 in
  /*) output=$2 ;;
  *) output=$PWD/$2 ;;
esac
readme=$3
name=$(basename "$output" .zip)

stage=$(mktemp -d "${TMPDIR:-/tmp}/windows-package.XXXXXX")
trap 'rm -rf "$stage"' EXIT
cmake --install "$build" --prefix "$stage/install" --strip >"$stage/install.log" 2>&1 ||
  { cat "$stage/install.log" >&2; exit 1; }

top=$stage/$name
mkdir -p "$top"
found=
for f in "$stage/install/bin/"*.exe "$stage/install/bin/"*.dll; do
  [ -f "$f" ] || continue
  cp "$f" "$top/"
  found=yes
done
if [ -z "$found" ]; then
  echo "windows-package: the install rules of $build put no .exe under bin/" >&2
  exit 1
fi
for page in "$stage/install/share/man/man1/"*.1; do
  [ -f "$page" ] || continue
  # Plain characters only (no overstrikes, no terminal escapes), CRLF lines.
  GROFF_NO_SGR=1 groff -man -Tascii "$page" 2>/dev/null | col -bx | sed 's/$/\r/' \
    >"$top/$(basename "$page" .1).txt"
done
sed 's/$/\r/' "$readme" >"$top/$(basename "$readme" .md).txt"

mkdir -p "$(dirname "$output")"
rm -f "$output.part"
(cd "$stage" && zip -q -r -X "$output.part" "$name")
mv -f "$output.part" "$output"
echo "windows-package: $output"
(cd "$stage" && find "$name" -type f | sort | sed 's/^/  /')
