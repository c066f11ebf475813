#!/usr/bin/env bash
# The merge driver on two versions of a 10,000-setting file (100 sections of
# 100 keys) with 100 settings changed on each side, against `git merge-file`
# on the decoded texts, the line merge the driver ran before it merged by
# setting. Timed with hyperfine (warm page cache); the medians and the ratio
# to git merge-file are printed at the end, with the aim of 2x at most.
#
#   bench/merge.sh [BUILD_DIR]       (default: build)
#
# Environment: RUNS (per command, default 100).
set -euo pipefail

source "$(dirname "$0")/common.sh"
build=$(bench_build_dir "${1-}")
runs=${RUNS:-100}
cli="$build/bin/cfgcodec"
bench_require merge.sh hyperfine git awk
[[ -x $cli ]] || { echo "merge.sh: $cli is not built" >&2; exit 1; }

bench_scratch cfgcodec-merge
q=$(printf %q "$cli")

# Ours changes every 100th setting from the 7th, theirs from the 57th: no
# two changes on neighbouring lines, so the line merge is clean too.
for side in base ours theirs; do
  for ((s = 0; s < 100; ++s)); do
    printf '[Section%d]\n' "$s"
    for ((k = 0; k < 100; ++k)); do
      value="value-$s-$k"
      [[ $side = ours && $k = 7 ]] && value=ours
      [[ $side = theirs && $k = 57 ]] && value=theirs
      printf 'Key%d=%s\n' "$k" "$value"
    done
  done >"$side.ini"
  "$cli" encode -o "$side.cfg" "$side.ini"
done

# The same result first, outside the timing.
cp ours.ini check.ini
git merge-file -q check.ini base.ini theirs.ini
cp ours.cfg check.cfg
"$cli" merge-driver --no-sync -- base.cfg check.cfg theirs.cfg
cmp -s <("$cli" show check.cfg) check.ini

hyperfine -N --warmup 5 --runs "$runs" --export-csv times.csv \
  -n "git merge-file (decoded texts)" --prepare "cp ours.ini cur.ini" "git merge-file -q cur.ini base.ini theirs.ini" \
  -n "cfgcodec merge-driver (plain)" --prepare "cp ours.ini cur.ini" \
  "$q merge-driver --no-sync -- base.ini cur.ini theirs.ini" \
  -n "cfgcodec merge-driver (encoded)" --prepare "cp ours.cfg cur.cfg" \
  "$q merge-driver --no-sync -- base.cfg cur.cfg theirs.cfg" >/dev/null

median() { awk -F, -v n="$1" 'NR > 1 && $1 == n { print $4 }' times.csv; }
report() {  # name, peer
  awk -v n="$1" -v p="$2" -v a="$(median "$1")" -v b="$(median "$2")" \
    'BEGIN { printf "%-34s %8.2f ms   %5.2fx %s\n", n, a * 1000, a / b, p }'
}
echo "median time per run, and its ratio to git merge-file ($runs runs each, $(nproc) cores; aim: 2x at most)"
report "git merge-file (decoded texts)" "git merge-file (decoded texts)"
report "cfgcodec merge-driver (plain)" "git merge-file (decoded texts)"
report "cfgcodec merge-driver (encoded)" "git merge-file (decoded texts)"
