#!/usr/bin/env bash
# Many small files in one call: `cfgcodec encode -r --output-dir` over 10,000
# files of 4 KiB in one folder, and over a tree of 100 folders of 100 such
# files, against `cp -r` (one core, no flush), `cp -r && sync -f` (the copy
# made durable, as cfgcodec's default output is) and a shell loop of
# single-file calls (on the first 500 files, its time scaled up to all), timed
# with hyperfine; then the batch's peak resident memory at 1,000 and at 10,000
# files (GNU time).
#
#   bench/many.sh [BUILD_DIR]          (default: build)
#
# Environment: FILES (default 10000), LOOP_FILES (default 500), ROUNDS
# (default 3), RUNS (per command and round, default 3), TMPDIR.
#
# As in files.sh, the commands are interleaved: ROUNDS hyperfine calls over all
# of them, the order rotated each round, medians over all runs. Before every
# run the outputs are removed and `sync` writes back what is dirty.
set -euo pipefail

source "$(dirname "$0")/common.sh"
build=$(bench_build_dir "${1-}")
files=${FILES:-10000}
loop_files=${LOOP_FILES:-500}
rounds=${ROUNDS:-3}
runs=${RUNS:-3}
cli="$build/bin/cfgcodec"
bench_require many.sh hyperfine cp sync awk /usr/bin/time
[[ -x $cli ]] || { echo "many.sh: $cli is not built" >&2; exit 1; }

bench_scratch cfgcodec-many
qcli=$(printf %q "$cli")

echo "Making $files files of 4 KiB in one folder and in 100 folders, in $work ..."
mkdir flat tree
head -c "$((files * 4096))" /dev/urandom | split -a 5 -d -b 4096 --additional-suffix=.ini - flat/f
names=(flat/*)
per=$((files / 100))
for ((d = 0; d < 100; ++d)); do
  mkdir "tree/d$d"
  cp -- "${names[@]:$((d * per)):$per}" "tree/d$d/"
done
# sed rather than head: head would end the pipe early, and pipefail with it.
ls flat | sed -n "1,${loop_files}p" >loop.list
cat flat/* tree/*/* >/dev/null  # page cache warm

median() { bench_median "times-$1.tsv" "$2"; }  # set, command name
ratio() { bench_ratio "$@"; }

for set in flat tree; do
  commands=(
    "batch|$qcli encode --quiet -r --output-dir out-batch $set"
    "batch --no-sync|$qcli encode --quiet --no-sync -r --output-dir out-nosync $set"
    "cp -r|cp -r $set out-cp"
    "cp -r && sync -f|cp -r $set out-cpsync && sync -f out-cpsync"
  )
  [[ $set = flat ]] && commands+=(
    "loop of $loop_files|mkdir out-loop && while read -r f; do $qcli encode -o out-loop/\$f flat/\$f || exit 1; done <loop.list"
  )
  # Once outside the timing: every command succeeds, and the batch's outputs
  # are those of single calls.
  rm -rf out-*
  for entry in "${commands[@]}"; do bash -c "${entry#*|}"; done
  if [[ $set = flat ]]; then
    while read -r f; do cmp -s "out-loop/$f" "out-batch/$f" || { echo "many.sh: batch and single call differ on $f" >&2; exit 1; }; done <loop.list
  fi
  diff -r out-batch out-nosync >/dev/null || { echo "many.sh: --no-sync gave other outputs" >&2; exit 1; }

  echo "Timing $set: ${#commands[@]} commands, $rounds interleaved rounds of $runs runs each ..."
  bench_interleaved "times-$set.tsv" "$rounds" "$runs" 'rm -rf out-*; sync'
done

rss_kib() {  # peak RSS of a batch over the first $1 files of flat/
  rm -rf sub out-rss
  mkdir sub
  ln -- "${names[@]:0:$1}" sub/
  /usr/bin/time -f %M -o rss "$cli" encode --quiet --no-sync -r --output-dir out-rss sub && cat rss
}
rss_small=$(rss_kib 1000)
rss_large=$(rss_kib "$files")

echo
echo "$(date -u +%Y-%m-%d) $(nproc) cores, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)"
echo "$files files of 4 KiB, page cache warm; medians of $((rounds * runs)) runs per command"
for set in flat tree; do
  b=$(median "$set" batch); ns=$(median "$set" "batch --no-sync")
  c=$(median "$set" "cp -r"); cs=$(median "$set" "cp -r && sync -f")
  echo
  echo "$set: batch $b s, --no-sync $ns s, cp -r $c s, cp -r && sync -f $cs s"
  echo "  --no-sync / cp -r:              $(ratio "$ns" "$c")   (target <= 3; below 1 beats cp -r)"
  echo "  batch / (cp -r && sync -f):     $(ratio "$b" "$cs")   (target <= 3)"
  if [[ $set = flat ]]; then
    l=$(median flat "loop of $loop_files")
    scaled=$(awk -v l="$l" -v n="$files" -v k="$loop_files" 'BEGIN { print l * n / k }')
    echo "  shell loop, scaled to $files: $scaled s"
    echo "  loop / batch:                   $(ratio "$scaled" "$b")   (target >= 50)"
    echo "  loop / batch --no-sync:         $(ratio "$scaled" "$ns")   (target >= 50)"
  fi
done
echo
echo "peak RSS: 1,000 files $(awk -v k="$rss_small" 'BEGIN { printf "%.1f", k / 1024 }') MiB," \
  "$files files $(awk -v k="$rss_large" 'BEGIN { printf "%.1f", k / 1024 }') MiB," \
  "ratio $(ratio "$rss_large" "$rss_small") (target <= 2)"
