#!/bin/sh
# Packs a cross-built Windows build folder for people on Windows: a zip and,
# when asked, a 64-bit NSIS installer and a Windows Installer package (MSI)
# with the same files. Both hold its
# installed programs (stripped), each installed manual page as plain text with
# Windows line ends, the README and the licence (README.txt and LICENSE.txt,
# Windows line ends too).
#
#   windows-package.sh BUILD_DIR OUTPUT.zip README LICENSE [INSTALLER.exe [PACKAGE.msi]]
#
# An empty INSTALLER.exe makes no installer. The MSI comes from
# windows-msi.sh, with the version the build folder's CPack package has.
#
# What goes in is what the project's install() rules put under bin/ and
# share/man/man1/; the zip holds one folder named like OUTPUT without .zip,
# the installer puts the same files in its install folder. The installer is
# the CPack package the build folder was configured with (the CPack block of
# the top-level CMakeLists.txt), filled from the zip's folder. Needs zip and
# groff, makensis for the installer and msitools for the MSI; not Wine.
#
# With CFGCODEC_SIGN_PFX and CFGCODEC_SIGN_PASS_FILE in the environment (see
# windows-sign.sh), every program, the installer, its uninstaller and the
# MSI are signed; without them nothing is.
set -eu

if [ $# -lt 4 ] || [ $# -gt 6 ]; then
  echo "usage: windows-package.sh BUILD_DIR OUTPUT.zip README LICENSE [INSTALLER.exe [PACKAGE.msi]]" >&2
  exit 2
fi
absolute() {
  case $1 in
    /*) echo "$1" ;;
    *) echo "$PWD/$1" ;;
  esac
}
build=$(absolute "$1")
output=$(absolute "$2")
readme=$3
license=$4
installer=
if [ $# -ge 5 ] && [ -n "$5" ]; then
  installer=$(absolute "$5")
fi
msi=
if [ $# -eq 6 ]; then
  msi=$(absolute "$6")
fi
here=$(cd "$(dirname "$0")" && pwd)
signing=
if [ -n "${CFGCODEC_SIGN_PFX-}${CFGCODEC_SIGN_PASS_FILE-}" ]; then
  if [ -z "${CFGCODEC_SIGN_PFX-}" ] || [ -z "${CFGCODEC_SIGN_PASS_FILE-}" ]; then
    echo "windows-package: signing needs both CFGCODEC_SIGN_PFX and CFGCODEC_SIGN_PASS_FILE" >&2
    exit 2
  fi
  # makensis runs the signing script from its own folder.
  CFGCODEC_SIGN_PFX=$(absolute "$CFGCODEC_SIGN_PFX")
  CFGCODEC_SIGN_PASS_FILE=$(absolute "$CFGCODEC_SIGN_PASS_FILE")
  export CFGCODEC_SIGN_PFX CFGCODEC_SIGN_PASS_FILE
  signing=yes
  # The script's path is written into the NSIS script between quotes.
  case $here in
    *[\'\"\$\`]*)
      echo "windows-package: cannot sign from $here: quotes, \$ or \` in the path" >&2
      exit 1 ;;
  esac
fi
name=$(basename "$output" .zip)

stage=$(mktemp -d "${TMPDIR:-/tmp}/windows-package.XXXXXX")
trap 'rm -rf "$stage"' EXIT
cmake --install "$build" --prefix "$stage/install" --component Unspecified --strip >"$stage/install.log" 2>&1 ||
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
if [ -n "$signing" ]; then
  sh "$here/windows-sign.sh" "$top/"*.exe >"$stage/sign.log" || { cat "$stage/sign.log" >&2; exit 1; }
fi
sed 's/$/\r/' "$readme" >"$top/README.txt"
sed 's/$/\r/' "$license" >"$top/LICENSE.txt"

mkdir -p "$(dirname "$output")"
rm -f "$output.part"
(cd "$stage" && zip -q -r -X "$output.part" "$name")
mv -f "$output.part" "$output"
echo "windows-package: $output"
(cd "$stage" && find "$name" -type f | sort | sed 's/^/  /')

if [ -n "$installer$msi" ] && [ ! -f "$build/CPackConfig.cmake" ]; then
  echo "windows-package: $build has no CPackConfig.cmake (not a Windows build folder?)" >&2
  exit 1
fi
if [ -n "$installer" ]; then
  # The staged folder replaces the install rules as the installer's contents.
  sign_command=
  [ -n "$signing" ] && sign_command="sh \"$here/windows-sign.sh\""
  cpack --config "$build/CPackConfig.cmake" -G NSIS -B "$stage/cpack" \
        -D "CPACK_INSTALLED_DIRECTORIES=$top;." -D "CPACK_CFGCODEC_SIGN_COMMAND=$sign_command" \
        >"$stage/cpack.log" 2>&1 || {
    cat "$stage/cpack.log" >&2
    # makensis's own words on what failed.
    find "$stage/cpack" -name NSISOutput.log -exec tail -n 15 {} + >&2
    exit 1
  }
  built=$(find "$stage/cpack" -maxdepth 1 -name '*.exe' -type f)
  if [ -z "$built" ] || [ "$(printf '%s\n' "$built" | wc -l)" -ne 1 ]; then
    echo "windows-package: CPack made no single installer in $stage/cpack" >&2
    cat "$stage/cpack.log" >&2
    exit 1
  fi
  if [ -n "$signing" ]; then
    sh "$here/windows-sign.sh" "$built" >"$stage/sign.log" || { cat "$stage/sign.log" >&2; exit 1; }
  fi
  mkdir -p "$(dirname "$installer")"
  cp "$built" "$installer.part"
  mv -f "$installer.part" "$installer"
  echo "windows-package: $installer"
fi

if [ -n "$msi" ]; then
  version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\([0-9.]*\)")$/\1/p' "$build/CPackConfig.cmake")
  if [ -z "$version" ]; then
    echo "windows-package: $build/CPackConfig.cmake gives no version" >&2
    exit 1
  fi
  sh "$here/windows-msi.sh" "$top" "$stage/package.msi" "$version" >/dev/null
  if [ -n "$signing" ]; then
    sh "$here/windows-sign.sh" "$stage/package.msi" >"$stage/sign.log" || { cat "$stage/sign.log" >&2; exit 1; }
  fi
  mkdir -p "$(dirname "$msi")"
  cp "$stage/package.msi" "$msi.part"
  mv -f "$msi.part" "$msi"
  echo "windows-package: $msi"
fi
