#!/usr/bin/env bash
# The merge driver killed while it merges three 30 MB encoded versions, by
# SIGTERM, SIGHUP and SIGKILL: it works in memory and replaces %A only by the
# file layer's unnamed file, so nothing new is left in TMPDIR or beside the
# file, and %A is either as it was or the whole merge.
#
#   merge-driver-kill.sh CFGCODEC
set -uo pipefail

cli=$(realpath -- "${1-}") && [[ -x $cli ]] || { echo "usage: merge-driver-kill.sh CFGCODEC" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/cfgcodec-merge-kill.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export TMPDIR=$work/tmp
mkdir "$TMPDIR" repo
unset CFGCODEC_KEY

# About 30 MB a version: 60 sections of 28,000 settings; ours and theirs each
# change other settings of every section.
/usr/bin/python3 - <<'PY'
for name, change in (("base", None), ("ours", 7), ("theirs", 11)):
    with open(name + ".ini", "w") as out:
        for s in range(60):
            out.write(f"[Section{s}]\n")
            for k in range(28000):
                value = "x" * 8
                if change and k % 1000 == change:
                    value = name
                out.write(f"Key{k}={value}\n")
PY
for side in base ours theirs; do "$cli" encode --no-sync -o "$side.cfg" "$side.ini" || exit 1; done
rm base.ini ours.ini theirs.ini
total=$(( $(stat -c %s base.cfg) + $(stat -c %s ours.cfg) + $(stat -c %s theirs.cfg) ))

# Bytes the driver has read so far, from /proc; empty once it is gone.
read_so_far() { awk '/^rchar:/ { print $2 }' "/proc/$1/io" 2> /dev/null; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
for signal in TERM HUP KILL; do
  cp ours.cfg repo/device.cfg
  before=$(cd repo && ls -A)
  "$cli" merge-driver --no-sync -- base.cfg repo/device.cfg theirs.cfg 7 device.cfg > /dev/null 2>&1 &
  pid=$!
  # Killed once all three versions are read: the merge itself is running.
  while :; do
    done_reading=$(read_so_far "$pid")
    [[ -z $done_reading ]] && break
    ((done_reading >= total)) && break
    sleep 0.01
  done
  if ! kill -s "$signal" "$pid" 2> /dev/null; then
    fail "SIG$signal: the driver ended before the signal"
  fi
  wait "$pid" 2> /dev/null
  [[ -z $(ls -A "$TMPDIR") ]] || fail "SIG$signal left in TMPDIR: $(ls -A "$TMPDIR")"
  [[ $(cd repo && ls -A) == "$before" ]] || fail "SIG$signal left beside the file: $(cd repo && ls -A)"
  cmp -s ours.cfg repo/device.cfg || "$cli" check repo/device.cfg > /dev/null ||
    fail "SIG$signal left device.cfg neither as it was nor merged"
done
((failures == 0)) || exit 1
echo "SIGTERM, SIGHUP and SIGKILL during a merge of three 30 MB versions left nothing behind"
