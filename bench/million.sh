#!/usr/bin/env bash
# A million files in one call: `cfgcodec encode --no-sync -r --output-dir`
# over 1,000,000 files of 1 KiB in 1,000 folders against `cp -r`, timed
# interleaved with hyperfine (outputs removed and `sync` before every run),
# with the kernel time of each and the batch's peak resident memory (GNU
# time). It needs about 3 million free inodes and some 13 GiB (on ext4 a
# file of 1 KiB takes a block of 4 KiB; the input and two outputs exist at
# once) on the file system of $TMPDIR, and about a quarter of an hour; it
# says so in one line and does nothing when they are not there.
#
#   bench/million.sh [BUILD_DIR]          (default: build)
#
# Environment: MILLION=0 skips it with one line; MILLION_FILES (default
# 1000000) and MILLION_FOLDERS (default 1000) change its size; ROUNDS
# (default 1) and RUNS (per command and round, default 2); TMPDIR; BASE_CLI
# as in many.sh: another build's cfgcodec, timed in the same runs as "today".
set -euo pipefail

source "$(dirname "$0")/common.sh"
build=$(bench_build_dir "${1-}")
if [[ ${MILLION:-1} = 0 ]]; then
  echo "million.sh: skipped (MILLION=0)"
  exit 0
fi
files=${MILLION_FILES:-1000000}
folders=${MILLION_FOLDERS:-1000}
rounds=${ROUNDS:-1}
runs=${RUNS:-2}
cli="$build/bin/cfgcodec"
base_cli=${BASE_CLI:-}
bench_require million.sh hyperfine cp sync awk df split /usr/bin/time
[[ -x $cli ]] || { echo "million.sh: $cli is not built" >&2; exit 1; }
if [[ -n $base_cli && ! -x $base_cli ]]; then
  echo "million.sh: BASE_CLI $base_cli is not a program" >&2
  exit 1
fi
((files % folders == 0)) || { echo "million.sh: MILLION_FILES must be a multiple of MILLION_FOLDERS" >&2; exit 1; }

# Three copies at most at once (the input, and two outputs compared), each
# file and folder an inode and at least a block of 4 KiB, and a tenth more.
scratch=${TMPDIR:-/tmp}
need_inodes=$((3 * (files + folders) * 11 / 10))
need_kib=$((3 * (files + folders) * 4 * 11 / 10))
read -r free_inodes free_kib < <(df --output=iavail,avail "$scratch" | awk 'NR == 2 { print $1, $2 }')
if [[ $free_inodes != [0-9]* ]] || ((free_inodes < need_inodes || free_kib < need_kib)); then
  echo "million.sh: skipped: $scratch has $free_inodes free inodes and $((free_kib / 1024 / 1024)) GiB," \
    "$need_inodes and $((need_kib / 1024 / 1024)) GiB needed"
  exit 0
fi

bench_scratch cfgcodec-million
qcli=$(printf %q "$cli")
qbase=$(printf %q "$base_cli")
per=$((files / folders))

echo "Making $files files of 1 KiB in $folders folders in $work ..."
mkdir in
for ((d = 0; d < folders; ++d)); do
  mkdir "in/d$d"
  head -c "$((per * 1024))" /dev/urandom | split -a 7 -d -b 1024 --additional-suffix=.ini - "in/d$d/f"
done
sync

commands=(
  "batch --no-sync|$qcli encode --quiet --no-sync -r --output-dir out-batch in"
  "cp -r|cp -r in out-cp"
)
[[ -n $base_cli ]] && commands+=("today batch --no-sync|$qbase encode --quiet --no-sync -r --output-dir out-today in")

# Once outside the timing: both builds succeed and write the same files.
"$cli" encode --quiet --no-sync -r --output-dir out-batch in
if [[ -n $base_cli ]]; then
  "$base_cli" encode --quiet --no-sync -r --output-dir out-today in
  diff -r out-batch out-today >/dev/null || { echo "million.sh: today's build gave other outputs" >&2; exit 1; }
fi
rm -rf out-*
sync

echo "Timing: ${#commands[@]} commands, $rounds interleaved rounds of $runs runs each ..."
bench_interleaved times.tsv "$rounds" "$runs" 'rm -rf out-*; sync'

rss() {  # peak resident memory in MiB of a batch by $1
  rm -rf out-rss
  /usr/bin/time -f %M -o rss.txt "$1" encode --quiet --no-sync -r --output-dir out-rss in
  rm -rf out-rss
  awk '{ printf "%.1f", $1 / 1024 }' rss.txt
}
rss_new=$(rss "$cli")
rss_today=-
[[ -n $base_cli ]] && rss_today=$(rss "$base_cli")
rm -rf out-cp
/usr/bin/time -f %M -o rss.txt cp -r in out-cp
rss_cp=$(awk '{ printf "%.1f", $1 / 1024 }' rss.txt)

s() { awk -v v="$1" 'BEGIN { printf "%.1f", v }'; }
row() {  # name, command, peak MiB
  local t k
  t=$(bench_median times.tsv "$2"); k=$(bench_system_mean times.tsv "$2")
  echo "| $1 | $(s "$t") s (kernel $(s "$k") s) | **$(bench_ratio "$t" "$(bench_median times.tsv "cp -r")")x** | $3 MiB |"
}

echo
echo "$(date -u +%Y-%m-%d) $(nproc --all) CPUs ($(nproc) for this run), $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)"
echo "$files files of 1 KiB in $folders folders, $(df --output=fstype "$scratch" | tail -n 1) under $scratch; medians of $((rounds * runs)) runs, kernel time their mean"
[[ -n $base_cli ]] && echo "today: $base_cli"
echo
echo "| command | time | vs \`cp -r\` (target <= 0.8x) | peak RSS (target <= 64 MiB) |"
echo "|---|---|---|---|"
[[ -n $base_cli ]] && row "today: batch \`--no-sync\`" "today batch --no-sync" "$rss_today"
row "batch \`--no-sync\`" "batch --no-sync" "$rss_new"
row "\`cp -r\`" "cp -r" "$rss_cp"
