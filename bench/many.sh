#!/usr/bin/env bash
# Many small files in one call: `cfgcodec encode -r --output-dir` over 10,000
# files of 4 KiB in one folder, over a tree of 100 folders of 100 such files,
# and over 2,000 of them in 20 folders, against `cp -r` (one core, no flush),
# `cp -r && sync -f` (the copy made durable, as cfgcodec's default output is)
# and a shell loop of single-file calls (on the first 500 files, its time
# scaled up to all), timed with hyperfine; the kernel time of each; the system
# calls per file (strace -c -f); then the batch's peak resident memory at
# 1,000 and at 10,000 files (GNU time).
#
#   bench/many.sh [BUILD_DIR]          (default: build)
#
# Environment: FILES (default 10000), TWENTY_FILES (default 2000), LOOP_FILES
# (default 500), ROUNDS (default 3), RUNS (per command and round, default 3),
# TMPDIR, and BASE_CLI: another build's cfgcodec (make bench builds the one of
# the commit in BENCH_BASELINE), timed in the same runs as "today" so that the
# table shows both builds against the same peers.
#
# As in files.sh, the commands are interleaved: ROUNDS hyperfine calls over all
# of them, the order rotated each round, medians over all runs. Before every
# run the outputs are removed and `sync` writes back what is dirty.
set -euo pipefail

source "$(dirname "$0")/common.sh"
build=$(bench_build_dir "${1-}")
files=${FILES:-10000}
twenty_files=${TWENTY_FILES:-2000}
loop_files=${LOOP_FILES:-500}
rounds=${ROUNDS:-3}
runs=${RUNS:-3}
cli="$build/bin/cfgcodec"
base_cli=${BASE_CLI:-}
bench_require many.sh hyperfine cp sync awk /usr/bin/time
[[ -x $cli ]] || { echo "many.sh: $cli is not built" >&2; exit 1; }
if [[ -n $base_cli && ! -x $base_cli ]]; then
  echo "many.sh: BASE_CLI $base_cli is not a program" >&2
  exit 1
fi
have_strace=false
command -v strace >/dev/null && have_strace=true

bench_scratch cfgcodec-many
qcli=$(printf %q "$cli")
qbase=$(printf %q "$base_cli")

echo "Making $files files of 4 KiB in one folder, in 100 folders and $twenty_files in 20 folders, in $work ..."
mkdir flat tree twenty
head -c "$((files * 4096))" /dev/urandom | split -a 5 -d -b 4096 --additional-suffix=.ini - flat/f
names=(flat/*)
# Folders of files taken in order from flat/: $1 the tree, $2 folders, $3 files each.
make_tree() {
  local d
  for ((d = 0; d < $2; ++d)); do
    mkdir "$1/d$d"
    cp -- "${names[@]:$((d * $3)):$3}" "$1/d$d/"
  done
}
make_tree tree 100 $((files / 100))
make_tree twenty 20 $((twenty_files / 20))
# sed rather than head: head would end the pipe early, and pipefail with it.
ls flat | sed -n "1,${loop_files}p" >loop.list
(cd twenty && find . -type f | sed 's|^\./||' | sort | sed -n "1,${loop_files}p") >loop-twenty.list
cat flat/* tree/*/* twenty/*/* >/dev/null  # page cache warm

median() { bench_median "times-$1.tsv" "$2"; }  # set, command name
system() { bench_system_mean "times-$1.tsv" "$2"; }  # set, command name
ratio() { bench_ratio "$@"; }

for set in flat tree twenty; do
  commands=(
    "batch|$qcli encode --quiet -r --output-dir out-batch $set"
    "batch --no-sync|$qcli encode --quiet --no-sync -r --output-dir out-nosync $set"
    "cp -r|cp -r $set out-cp"
  )
  [[ $set != twenty ]] && commands+=("cp -r && sync -f|cp -r $set out-cpsync && sync -f out-cpsync")
  [[ $set = twenty ]] && commands+=("batch -j 1 --no-sync|$qcli encode --quiet --no-sync -j 1 -r --output-dir out-j1 $set")
  if [[ -n $base_cli ]]; then
    commands+=(
      "today batch|$qbase encode --quiet -r --output-dir out-tbatch $set"
      "today batch --no-sync|$qbase encode --quiet --no-sync -r --output-dir out-tnosync $set"
    )
    [[ $set = twenty ]] &&
      commands+=("today batch -j 1 --no-sync|$qbase encode --quiet --no-sync -j 1 -r --output-dir out-tj1 $set")
  fi
  # The single calls write into one folder: the names are unique across the
  # trees' folders, and a loop's work per file is the same.
  case $set in
    flat) commands+=(
      "loop of $loop_files|mkdir out-loop && while read -r f; do $qcli encode -o out-loop/\$f flat/\$f || exit 1; done <loop.list"
    ) ;;
    twenty) commands+=(
      "loop of $loop_files|mkdir out-loop && while read -r f; do $qcli encode -o out-loop/\${f##*/} twenty/\$f || exit 1; done <loop-twenty.list"
    ) ;;
  esac
  # Once outside the timing: every command succeeds, and the batch's outputs
  # are those of single calls and of today's build.
  rm -rf out-*
  for entry in "${commands[@]}"; do bash -c "${entry#*|}"; done
  case $set in
    flat) list=loop.list ;;
    twenty) list=loop-twenty.list ;;
    *) list= ;;
  esac
  if [[ -n $list ]]; then
    while read -r f; do
      cmp -s "out-loop/${f##*/}" "out-batch/$f" || { echo "many.sh: batch and single call differ on $f" >&2; exit 1; }
    done <"$list"
  fi
  diff -r out-batch out-nosync >/dev/null || { echo "many.sh: --no-sync gave other outputs" >&2; exit 1; }
  if [[ -n $base_cli ]]; then
    diff -r out-batch out-tbatch >/dev/null || { echo "many.sh: today's build gave other outputs" >&2; exit 1; }
  fi

  echo "Timing $set: ${#commands[@]} commands, $rounds interleaved rounds of $runs runs each ..."
  bench_interleaved "times-$set.tsv" "$rounds" "$runs" 'rm -rf out-*; sync'
done

# System calls per file of a batch over the 20 folders (--no-sync, so that
# what is counted is the path every output takes), and of cp -r: strace's
# summary, futex left out (threads waiting on each other, not work).
count_calls() {  # name, command...
  local name=$1
  shift
  rm -rf out-count
  strace -c -f -o "calls-$name.txt" "$@" >/dev/null
  awk -v n="$twenty_files" '
    $1 ~ /^[0-9.]+$/ && $NF != "total" && $NF != "futex" { printf "%s\t%.2f\n", $NF, $4 / n }
  ' "calls-$name.txt" | sort >"calls-$name.tsv"
}
if $have_strace; then
  count_calls new "$cli" encode --quiet --no-sync -r --output-dir out-count twenty
  [[ -n $base_cli ]] && count_calls today "$base_cli" encode --quiet --no-sync -r --output-dir out-count twenty
  count_calls cp cp -r twenty out-count
fi

rss_kib() {  # peak RSS of a batch over the first $1 files of flat/
  rm -rf sub out-rss
  mkdir sub
  ln -- "${names[@]:0:$1}" sub/
  /usr/bin/time -f %M -o rss "$cli" encode --quiet --no-sync -r --output-dir out-rss sub && cat rss
}
rss_small=$(rss_kib 1000)
rss_large=$(rss_kib "$files")

# A row of the table: work, today's and the new build's seconds and kernel
# seconds, the peer's, and both ratios; today's columns say "-" without
# BASE_CLI. $1 set, $2 work, $3 command, $4 peer.
row() {
  local set=$1 work=$2 command=$3 peer=$4 t=- ts=- tr=- n ns p ps
  n=$(median "$set" "$command"); ns=$(system "$set" "$command")
  p=$(median "$set" "$peer"); ps=$(system "$set" "$peer")
  if [[ -n $base_cli ]]; then
    t=$(median "$set" "today $command"); ts=$(system "$set" "today $command")
    tr="$(ratio "$t" "$p")x (kernel $(ratio "$ts" "$ps")x)"
    t="$(ms "$t") ms (kernel $(ms "$ts") ms)"
  fi
  echo "| $work | $t | $(ms "$n") ms (kernel $(ms "$ns") ms) | \`$peer\` $(ms "$p") ms (kernel $(ms "$ps") ms) | $tr | **$(ratio "$n" "$p")x** (kernel $(ratio "$ns" "$ps")x) |"
}
ms() { awk -v s="$1" 'BEGIN { printf "%.0f", s * 1000 }'; }
# A loop row: the loop's time scaled to the set's files against a batch.
loop_row() {  # set, files, work, batch command
  local set=$1 n=$2 work=$3 command=$4 l scaled t=-
  l=$(median "$set" "loop of $loop_files")
  scaled=$(awk -v l="$l" -v n="$n" -v k="$loop_files" 'BEGIN { print l * n / k }')
  [[ -n $base_cli ]] && t="$(ratio "$scaled" "$(median "$set" "today $command")")x"
  echo "| $work | $t | **$(ratio "$scaled" "$(median "$set" "$command")")x** | loop of single calls, $(ms "$scaled") ms scaled to $n files | | |"
}

echo
echo "$(date -u +%Y-%m-%d) $(nproc --all) CPUs ($(nproc) for this run), $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)"
echo "$(df --output=fstype . | tail -n 1) under ${TMPDIR:-/tmp}"
echo "4 KiB files, page cache warm; medians of $((rounds * runs)) runs per command, kernel time their mean"
[[ -n $base_cli ]] && echo "today: $base_cli"
echo
echo "| work | today | new | peer | today vs peer | new vs peer |"
echo "|---|---|---|---|---|---|"
row flat "$files files, one folder, \`--no-sync\` (target <= 1.0x, kernel <= 2x)" "batch --no-sync" "cp -r"
row flat "$files files, one folder, durable (target <= 1.6x)" batch "cp -r && sync -f"
row tree "$files files, 100 x 100 tree, \`--no-sync\` (target <= 1.0x, kernel <= 2x)" "batch --no-sync" "cp -r"
row tree "$files files, 100 x 100 tree, durable (target <= 1.6x)" batch "cp -r && sync -f"
row twenty "$twenty_files files in 20 folders, \`--no-sync\` (kernel <= 2x)" "batch --no-sync" "cp -r"
row twenty "$twenty_files files in 20 folders, \`-j 1 --no-sync\` (target <= 2x)" "batch -j 1 --no-sync" "cp -r"
loop_row twenty "$twenty_files" "$twenty_files files in 20 folders: loop / durable batch (target >= 50x)" batch
loop_row twenty "$twenty_files" "$twenty_files files in 20 folders: loop / batch \`--no-sync\`" "batch --no-sync"
loop_row flat "$files" "$files files, one folder: loop / durable batch (target >= 50x)" batch

if $have_strace; then
  echo
  echo "System calls per file, $twenty_files files in 20 folders (strace -c -f, futex left out; target <= 12):"
  echo
  echo "| call | today | new | \`cp -r\` |"
  echo "|---|---|---|---|"
  sort -u calls-*.tsv | cut -f1 | sort -u | while read -r call; do
    cells=""
    for name in today new cp; do
      v=-
      [[ -f calls-$name.tsv ]] && v=$(awk -F'\t' -v c="$call" '$1 == c { print $2 }' "calls-$name.tsv")
      cells="$cells | ${v:--}"
    done
    echo "| $call$cells |"
  done
  totals=""
  for name in today new cp; do
    v=-
    [[ -f calls-$name.tsv ]] && v=$(awk -F'\t' '{ s += $2 } END { printf "%.2f", s }' "calls-$name.tsv")
    totals="$totals | **$v**"
  done
  echo "| all$totals |"
else
  echo "(strace is missing: no system call counts)"
fi

echo
echo "peak RSS: 1,000 files $(awk -v k="$rss_small" 'BEGIN { printf "%.1f", k / 1024 }') MiB," \
  "$files files $(awk -v k="$rss_large" 'BEGIN { printf "%.1f", k / 1024 }') MiB," \
  "ratio $(ratio "$rss_large" "$rss_small") (target <= 2)"
