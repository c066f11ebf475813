#!/usr/bin/env bash
# One setting read or changed from the command line: `cfgcodec get` and `set`
# on a plain and an encoded 4 KiB INI file against `git config -f`, which
# reads and writes one value of an INI-like file and is at hand wherever git
# is; and `cfgcodec show` of the encoded file against `cfgcodec decode -o -`
# and `cat` of the plain one. Timed with hyperfine (warm page cache); the
# medians and their ratios to the peer are printed at the end.
#
#   bench/settings.sh [BUILD_DIR]       (default: build)
#
# Environment: RUNS (per command, default 200).
set -euo pipefail

source "$(dirname "$0")/common.sh"
build=$(bench_build_dir "${1-}")
runs=${RUNS:-200}
cli="$build/bin/cfgcodec"
bench_require settings.sh hyperfine git awk
[[ -x $cli ]] || { echo "settings.sh: $cli is not built" >&2; exit 1; }

bench_scratch cfgcodec-settings
q=$(printf %q "$cli")

# 12 sections of 12 keys, about 4 KiB, in a form both programs read alike.
for ((s = 1; s <= 12; ++s)); do
  printf '[Section%d]\n' "$s"
  for ((k = 1; k <= 12; ++k)); do printf 'Key%d = value-%d-%d-abcdefgh\n' "$k" "$s" "$k"; done
done >plain.ini
cp plain.ini git.ini
cp plain.ini set.ini
"$cli" encode -o enc.cfg plain.ini
"$cli" encode -o set.cfg plain.ini

# The same answers first, outside the timing.
[[ $("$cli" get plain.ini Section12 Key12) = $(git config -f git.ini --get section12.key12) ]]
[[ $("$cli" get enc.cfg Section12 Key12) = value-12-12-abcdefgh ]]
cmp -s <("$cli" show enc.cfg) plain.ini

# A set that changes the value every run: the two values alternate.
hyperfine -N --warmup 10 --runs "$runs" --export-csv times.csv \
  -n "git config --get" "git config -f git.ini --get section12.key12" \
  -n "cfgcodec get (plain)" "$q get plain.ini Section12 Key12" \
  -n "cfgcodec get (encoded)" "$q get enc.cfg Section12 Key12" \
  -n "git config (set)" "bash -c 'git config -f git.ini section12.key12 \$RANDOM'" \
  -n "cfgcodec set --no-sync (plain)" "bash -c '$q set --no-sync set.ini Section12 Key12 \$RANDOM'" \
  -n "cfgcodec set --no-sync (encoded)" "bash -c '$q set --no-sync set.cfg Section12 Key12 \$RANDOM'" \
  -n "cfgcodec set (encoded; durable)" "bash -c '$q set set.cfg Section12 Key12 \$RANDOM'" \
  -n "cat" "cat plain.ini" \
  -n "cfgcodec decode -o -" "$q decode -o - enc.cfg" \
  -n "cfgcodec show" "$q show enc.cfg" >/dev/null

# hyperfine's CSV: command,mean,stddev,median,... (no name here holds a comma).
median() { awk -F, -v n="$1" 'NR > 1 && $1 == n { print $4 }' times.csv; }
report() {  # name, peer
  awk -v n="$1" -v p="$2" -v a="$(median "$1")" -v b="$(median "$2")" \
    'BEGIN { printf "%-34s %8.2f ms   %5.2fx %s\n", n, a * 1000, a / b, p }'
}
echo "median time per run, and its ratio to the peer named ($runs runs each, $(nproc) cores)"
report "git config --get" "git config --get"
report "cfgcodec get (plain)" "git config --get"
report "cfgcodec get (encoded)" "git config --get"
report "git config (set)" "git config (set)"
report "cfgcodec set --no-sync (plain)" "git config (set)"
report "cfgcodec set --no-sync (encoded)" "git config (set)"
report "cfgcodec set (encoded; durable)" "git config (set)"
report "cat" "cat"
report "cfgcodec decode -o -" "cat"
report "cfgcodec show" "cat"
