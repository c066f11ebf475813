#!/usr/bin/env bash
# One line longer than the whole memory cfgcodec may use. Under an
# address-space limit (ulimit -v) of 24 MiB, a file whose second line is
# 32 MiB long, plain and encoded:
#  - get, set, unset, diff (settings, --json, --text) and merge-driver (the
#    long file as each of the three versions) refuse it with exactly one line,
#    "cfgcodec: FILE: line 2 is longer than the limit of 1048576 bytes",
#    status 1 (2 for diff and merge-driver), nothing on standard output, the
#    file untouched and nothing left behind: they stop at the line instead of
#    holding it, which the limit would not allow;
#  - show streams the same file, byte for byte;
#  - a --files-from list whose one line is 32 MiB long fails the run with one
#    short line naming the line, before anything is written.
# Not registered for the sanitizer builds, whose shadow memory needs far more
# address space than any such limit.
#
#   line-limit.sh CFGCODEC SCRATCH_PARENT
set -euo pipefail

program=$1
scratch=$(mktemp -d "$2/line-limit.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
unset CFGCODEC_KEY
export TMPDIR=$scratch LC_ALL=C

limit_kib=$((24 * 1024))
line_bytes=$((32 * 1024 * 1024))
refusal='line 2 is longer than the limit of 1048576 bytes'

. "$(dirname "$0")/limit-run.sh"

{
  printf '[S]\nk='
  head -c "$line_bytes" /dev/zero | tr '\0' x
  printf '\n[T]\nj=1\n'
} >long.ini
"$program" encode --no-sync -o long.cfg long.ini
printf '[S]\nk=v\n' >small.ini
expected_files="err long.cfg long.ini out small.ini"

# refused STATUS FILE ARGS...: the limited run of ARGS refuses FILE's long
# line with STATUS, and no file changed or appeared. The message names FILE,
# or `subject` when set (merge-driver names %P and the side).
refused() {
  local want=$1 file=$2
  shift 2
  cp "$file" before
  limited "$@"
  local what="$* ($file)"
  [ "$status" = "$want" ] || fail "$what: status $status, expected $want ($(head -c 300 err))"
  [ "$(cat err)" = "cfgcodec: ${subject:-$file}: $refusal" ] || fail "$what: standard error '$(head -c 300 err)'"
  [ ! -s out ] || fail "$what: wrote $(stat -c %s out) bytes on standard output"
  cmp -s "$file" before || fail "$what: changed the file"
  rm -f before
  [ "$(ls -A | tr '\n' ' ')" = "$expected_files " ] || fail "$what: files left behind: $(ls -A | tr '\n' ' ')"
}

for file in long.ini long.cfg; do
  refused 1 "$file" get "$file" T j
  refused 1 "$file" get "$file"
  refused 1 "$file" get "$file" S
  refused 1 "$file" set --no-sync "$file" T j 2
  refused 1 "$file" set --no-sync "$file" S k short
  refused 1 "$file" unset --no-sync "$file" T
  refused 2 "$file" diff "$file" small.ini
  refused 2 "$file" diff --json small.ini "$file"
  refused 2 "$file" diff --text "$file" small.ini
  subject="conf/device.cfg: the base version" refused 2 "$file" merge-driver --no-sync "$file" small.ini small.ini 7 conf/device.cfg
  subject="conf/device.cfg: the ours version" refused 2 "$file" merge-driver --no-sync small.ini "$file" small.ini 7 conf/device.cfg
  subject="conf/device.cfg: the theirs version" refused 2 "$file" merge-driver --no-sync small.ini small.ini "$file" 7 conf/device.cfg

  limited show "$file"
  [ "$status" = 0 ] || fail "show $file: status $status ($(head -c 300 err))"
  cmp -s out long.ini || fail "show $file: the text shown is not the file's"
  rm -f out
done

# A list of files whose one name is longer than any path.
{
  head -c "$line_bytes" /dev/zero | tr '\0' n
  printf '\nsmall.ini\n'
} >list
limited encode --files-from list --output-dir encoded
want_err="cfgcodec: list: line 1 of the list of files is longer than the longest path, $(($(getconf PATH_MAX /) - 1)) bytes"
[ "$status" = 1 ] || fail "--files-from: status $status, expected 1 ($(head -c 300 err))"
[ "$(cat err)" = "$want_err" ] || fail "--files-from: standard error '$(head -c 300 err)'"
[ ! -e encoded ] || fail "--files-from: the output folder was made"
rm list

if [ "$failures" != 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "a line of $((line_bytes / 1024 / 1024)) MiB is refused, and shown, within $((limit_kib / 1024)) MiB"
