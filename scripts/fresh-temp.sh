#!/bin/sh
# Runs a command with a temporary folder of its own, made empty for it, and
# fails when the command leaves anything there: a test that keeps a file in
# $TMPDIR after it ends is a test that litters every machine it runs on.
#
#   fresh-temp.sh NAME COMMAND [ARGS...]
#
# The folder is made under the caller's $TMPDIR (or /tmp) with a random name,
# so several runs at once, of one checkout or of many, never share one. The
# command sees it as TMPDIR; what it leaves is listed on standard error, the
# run fails with status 1 (or the command's own failing status), and the
# folder is removed in any case. The Windows tests pass the same folder on
# to their Wine prefix as TEMP and TMP (the Makefile's test-wine).
set -u

[ $# -ge 2 ] || { echo "usage: fresh-temp.sh NAME COMMAND [ARGS...]" >&2; exit 2; }
name=$1
shift

parent=${TMPDIR:-/tmp}
scratch=$(mktemp -d "$parent/cfgcodec-$name.XXXXXX") || exit 1
# The tests were written for a folder like the one they would have had: some
# run a step as another user in it (/tmp lets them). It gets its parent's
# mode, sticky bit included, so it opens to no one the parent keeps out.
chmod "$(stat -c %a -- "$parent")" -- "$scratch" || { rmdir -- "$scratch"; exit 1; }
remove_scratch() {
  # A test may leave a folder it took its own rights from.
  chmod -R u+rwx -- "$scratch" 2>/dev/null
  rm -rf -- "$scratch"
}
trap 'remove_scratch' EXIT
trap 'exit 130' INT TERM HUP

TMPDIR=$scratch "$@"
status=$?

left=$(cd "$scratch" && find . -mindepth 1 -maxdepth 2 | sort)
if [ -n "$left" ]; then
  echo "$name: the tests left these in their temporary folder ($scratch):" >&2
  printf '%s\n' "$left" | sed 's|^\./|  |' >&2
  [ "$status" != 0 ] || status=1
fi
exit "$status"
