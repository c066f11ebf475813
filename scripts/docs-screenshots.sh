#!/bin/sh
# Refreshes the README's pictures of the window from the end-to-end tests'
# own screenshots: the Qt window's test on Xvfb (app_end_to_end_xvfb, in the
# plain build), and the Win32 window's test and cfgcodecw.exe's test under Wine
# (app_window_wine, app_windowless_wine, in the Windows build). Each test saves whole screens; the window is cut out of them
# (the black screen around it cropped away) so the committed
# files stay small.
#
#   docs-screenshots.sh BUILD_DIR WINDOWS_BUILD_DIR WINE_PREFIX DOCS_DIR
set -eu

[ $# = 4 ] || { echo "usage: docs-screenshots.sh BUILD_DIR WINDOWS_BUILD_DIR WINE_PREFIX DOCS_DIR" >&2; exit 2; }
build=$1 windows_build=$2 prefix=$3 docs=$4
here=$(cd "$(dirname "$0")" && pwd)

fail() { echo "docs-screenshots.sh: $*" >&2; exit 1; }

# crop SCREEN.png OUTPUT.png: the window alone, written whole or not at all.
crop() {
  [ -s "$1" ] || fail "$1: no screenshot; did the test run?"
  pngtopnm "$1" | pnmcrop -black -quiet | pnmtopng -compression 9 >"$2.new" || { rm -f "$2.new"; fail "$1: cannot crop it"; }
  mv "$2.new" "$2"
  echo "$2: from $1"
}

# The Qt window: the screen right after a file is dropped on the encoder panel.
(cd "$build" && ctest -R '^app_end_to_end_xvfb$' --no-tests=error --output-on-failure) ||
  fail "the Qt window's end-to-end test failed"
crop "$build/tests/app/qt/screenshots/dropped.png" "$docs/window-linux.png"

# The Win32 window: the screen after its first Encoder click.
sh "$here/windows/wine-session.sh" start --wineprefix="$prefix" || fail "Wine did not start"
status=0
(cd "$windows_build" && ctest -R '^app_window(less)?_wine$' --no-tests=error --output-on-failure) || status=$?
sh "$here/windows/wine-session.sh" stop --wineprefix="$prefix"
[ $status = 0 ] || fail "the Wine end-to-end tests failed"
set -- "$windows_build"/tests/app/win32/screenshots/*-encoder.png
crop "$1" "$docs/window-windows.png"

# cfgcodecw.exe's box after a check from Explorer's right-click menu.
crop "$windows_build/tests/app/win32/screenshots-windowless/01-check-box.png" "$docs/cfgcodecw-check.png"
