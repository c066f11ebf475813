#!/usr/bin/env bash
# A batch killed at any moment (SIGKILL: no handler runs) may leave the new
# file it was putting in place under a temporary name; the next run that
# replaces a file in that folder removes it, so nothing stays for good.
#
#   kill-leftovers.sh CFGCODEC [KILLS]
#
# KILLS (default 40) batches of `encode --in-place` (then `decode`, and so on)
# over 400 files are killed after a random few milliseconds; after each, one
# `set` of a file in the folder must leave no temporary file there.
set -uo pipefail

cli=$(realpath -- "${1-}") && [[ -x $cli ]] || { echo "usage: kill-leftovers.sh CFGCODEC [KILLS]" >&2; exit 2; }
kills=${2:-40}
work=$(mktemp -d "${TMPDIR:-/tmp}/cfgcodec-kills.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export CFGCODEC_KEY=0x5A3CC3A5

mkdir files
filler=$(printf '%3000s' '')
for ((i = 0; i < 400; ++i)); do
  printf '[s]\r\nnumber=%d\r\n%s\r\n' "$i" "${filler// /x}" > "files/f$i.ini"
done

temporaries() { find files -maxdepth 1 -name '.cfgcodec-*' | wc -l; }

left_by_kills=0 failures=0
for ((round = 0; round < kills; ++round)); do
  # Never encoded twice: a set on a file encoded twice would change the
  # inner encoded bytes as if they were text.
  command=(encode --skip-encoded)
  ((round % 2)) && command=(decode)
  "$cli" "${command[@]}" --no-sync --quiet -r --in-place files > /dev/null 2>&1 &
  pid=$!
  sleep "0.0$((RANDOM % 40 + 5))"
  kill -KILL "$pid" 2> /dev/null
  wait "$pid" 2> /dev/null
  left_by_kills=$((left_by_kills + $(temporaries)))
  "$cli" set --no-sync files/f0.ini s round "$round" || { echo "FAIL: round $round: the set failed"; failures=$((failures + 1)); }
  if (($(temporaries) != 0)); then
    echo "FAIL: round $round: temporary files stay after the next run: $(find files -maxdepth 1 -name '.cfgcodec-*')"
    failures=$((failures + 1))
  fi
done
if ((failures > 0)); then
  echo "$kills kills left $left_by_kills temporary files; $failures times some stayed after the next run"
  exit 1
fi
echo "$kills kills left $left_by_kills temporary files; each was gone after the next run"
