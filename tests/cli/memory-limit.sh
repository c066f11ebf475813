#!/usr/bin/env bash
# show, get and set on files larger than the memory cfgcodec may use, in
# UTF-8, UTF-16 and a code page. Under an
# address-space limit (ulimit -v) of 32 MiB, with a 128 MiB file, four times
# the limit:
#  - show, get (a value found only at the end, the section names, a section's
#    key names) and set succeed and give what they give without a limit: they
#    stream the file, so their memory does not grow with it;
#  - `show big small` shows both;
#  - what memory cannot hold under the limit (two million section names to
#    list) fails with exactly one line, "cfgcodec: FILE: not enough memory",
#    status 1, nothing on standard output and the file untouched, instead of
#    an abort; a line of 100 MB is refused for its length without being held
#    (line-limit.sh tests that limit on every command);
#  - diff and merge-driver, for which status 1 is an answer ("different",
#    "conflicts"), exit 2 instead, and merge-driver leaves its file as it was.
# Not registered for the sanitizer builds, whose shadow memory needs far more
# address space than any such limit.
#
#   memory-limit.sh CFGCODEC SCRATCH_PARENT
set -euo pipefail

program=$1
scratch=$(mktemp -d "$2/memory-limit.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
unset CFGCODEC_KEY
# Lengths below count bytes.
export LC_ALL=C

limit_kib=$((32 * 1024))
big_bytes=$((128 * 1024 * 1024))

. "$(dirname "$0")/limit-run.sh"

# holds FILE TEXT: FILE holds exactly TEXT, byte for byte.
holds() { cmp -s "$1" <(printf '%s' "$2"); }

# ends_with FILE TEXT: FILE's last bytes are exactly TEXT.
ends_with() { cmp -s <(tail -c "${#2}" "$1") <(printf '%s' "$2"); }

shown() { tail -c 60 "$1" | od -An -c | tr -s ' \n' ' '; }

# expect STATUS STDOUT STDERR WHAT: the last limited run gave exactly these.
expect() {
  local want_status=$1 want_out=$2 want_err=$3 what=$4
  [ "$status" = "$want_status" ] || fail "$what: status $status, expected $want_status ($(head -c 300 err))"
  holds out "$want_out" || fail "$what: standard output ends in $(shown out)"
  holds err "$want_err" || fail "$what: standard error '$(head -c 300 err)', expected '$want_err'"
}

# A section of filler lines of 40 bytes, LF-ended, and after it, past the
# last chunk, one more section that only a read to the very end finds; the
# first line ends CR LF, as the line added by set will.
{
  printf '[Big]\r\n'
  yes 'filler=0123456789abcdef0123456789abcdef' | head -n "$((big_bytes / 40))" || true
  printf '[Tail]\nanswer=42\n'
} >big.ini
big_size=$(stat -c %s big.ini)
"$program" encode --no-sync -o big.cfg big.ini
printf '[Small]\nk=v\n' >small.ini
"$program" encode --no-sync -o small.cfg small.ini

limited show big.cfg
[ "$status" = 0 ] || fail "show: status $status ($(head -c 300 err))"
cmp -s out big.ini || fail "show: the text shown is not the file's"
rm -f out

limited show big.cfg small.cfg
[ "$status" = 0 ] || fail "show big small: status $status ($(head -c 300 err))"
[ "$(stat -c %s out)" = $((big_size + 12)) ] && ends_with out $'answer=42\n[Small]\nk=v\n' ||
  fail "show big small: not big, then small: $(shown out)"
rm -f out

limited get big.cfg Tail answer
expect 0 $'42\n' "" "get of the last value"
limited get big.ini Tail answer
expect 0 $'42\n' "" "get of the last value of the plain file"
limited get big.cfg
expect 0 $'Big\nTail\n' "" "get of the section names"
limited get big.cfg Big
expect 0 $'filler\n' "" "get of a section's key names"

limited set --no-sync big.cfg Tail answer 43
expect 0 "" "" "set of the last value"
limited set --no-sync big.cfg Big added 1
expect 0 "" "" "set of a new key after a long section"
# Only the value and the added line differ: the text before them is the same
# byte for byte, and the length is the old one and the added line's.
"$program" show big.cfg >text
ends_with text $'0123456789abcdef\nadded=1\r\n[Tail]\nanswer=43\n' || fail "set: the text ends in $(shown text)"
[ "$(stat -c %s text)" = $((big_size + 9)) ] || fail "set: the text is $(stat -c %s text) bytes long"
cmp -s -n "$((big_size - 17))" text big.ini || fail "set: the text changed before the added line"
rm -f text

# The same text in UTF-16, and in Windows-1252 (a last section not UTF-8,
# so the text is read a second time in the code page): converted as it
# streams, in the same memory.
{ printf '\377\376'; iconv -f UTF-8 -t UTF-16LE big.ini; } >big16.ini
limited get big16.ini Tail answer
expect 0 $'42\n' "" "get of the last value of the UTF-16 file"
limited set --no-sync big16.ini Tail answer 43
expect 0 "" "" "set of the last value of the UTF-16 file"
cmp -s <(tail -c 20 big16.ini) <(printf 'answer=43\n' | iconv -f UTF-8 -t UTF-16LE) ||
  fail "set of the UTF-16 file: it ends in $(shown big16.ini)"
rm -f big16.ini
{ cat big.ini; printf '[Caf\351]\nk=1\n'; } >big1252.ini
limited get big1252.ini Café k
expect 0 $'1\n' "" "get of the last value of the Windows-1252 file"
rm -f big1252.ini

# Two million distinct section names are more than the limit holds.
seq -f '[s%.0f]' 2000000 >many.ini
cp many.ini many.before
limited get many.ini
expect 1 "" $'cfgcodec: many.ini: not enough memory\n' "get of too many section names"
cmp -s many.ini many.before || fail "get of too many section names changed the file"
limited diff small.ini many.ini
expect 2 "" $'cfgcodec: many.ini: not enough memory\n' "diff of too many section names"
limited diff --json small.ini many.ini
expect 2 "" $'cfgcodec: many.ini: not enough memory\n' "diff --json of too many section names"

# A line of 100 MB is refused before it is held.
{
  printf '[S]\nk='
  head -c 100000000 /dev/zero | tr '\0' x
  printf '\n'
} >long.ini
"$program" encode --no-sync -o long.cfg long.ini
cp long.cfg long.before
limited set --no-sync long.cfg S k 1
expect 1 "" $'cfgcodec: long.cfg: line 2 is longer than the limit of 1048576 bytes\n' "set in a line longer than the limit"
cmp -s long.cfg long.before || fail "the failed set changed the file"
limited diff --text long.cfg small.cfg
expect 2 "" $'cfgcodec: long.cfg: line 2 is longer than the limit of 1048576 bytes\n' "diff --text of a line longer than the limit"
limited merge-driver --no-sync long.before long.cfg long.before
expect 2 "" $'cfgcodec: long.cfg: the base version: line 2 is longer than the limit of 1048576 bytes\n' "merge-driver of a line longer than the limit"
cmp -s long.cfg long.before || fail "the failed merge changed the file"
[ "$(ls -A | tr '\n' ' ')" = "big.cfg big.ini err long.before long.cfg long.ini many.before many.ini out small.cfg small.ini " ] ||
  fail "files left behind: $(ls -A | tr '\n' ' ')"

if [ "$failures" != 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "show, get and set stay within $((limit_kib / 1024)) MiB on a $((big_bytes / 1024 / 1024)) MiB file"
