#!/usr/bin/env bash
# Whole-file benchmark: encoding and decoding a 1 GiB file (page cache warm)
# against `dd bs=1M` (the floor for a program that reads and writes every byte)
# and `cp` (copies inside the kernel), timed with hyperfine, plus the peak
# resident memory of each command from GNU time. The codec flushes its output
# to the disk by default, so its fair peer is `dd conv=fsync`; with --no-sync
# it is plain dd. Then bench/many.sh: many small files in one call.
#
#   bench/files.sh [BUILD_DIR]          (default: build)
#
# Environment: SIZE_MIB (default 1024), ROUNDS (default 5), RUNS (per command
# and round, default 3), TMPDIR (where the scratch folder goes, default /tmp).
#
# hyperfine runs all runs of one command before the next, so the script runs
# ROUNDS short hyperfine invocations, each over every command, with the order
# rotated each round: the commands are interleaved and the machine's drift
# hits them alike. The medians are taken over all ROUNDS * RUNS runs.
#
# Before every run the outputs are removed and `sync` writes back what earlier
# runs left dirty, so each run starts alike: input in the page cache, a new
# output file, no writeback of earlier runs' gigabytes competing with it.
set -euo pipefail

source "$(dirname "$0")/common.sh"
here=$bench_here
build=$(bench_build_dir "${1-}")
size_mib=${SIZE_MIB:-1024}
rounds=${ROUNDS:-5}
runs=${RUNS:-3}

driver="$build/bin/cfgcodec_file_bench"
cli="$build/bin/cfgcodec"
bench_require files.sh hyperfine dd cp awk /usr/bin/time
[[ -x $driver ]] || { echo "files.sh: $driver is not built" >&2; exit 1; }

# The commands run inside the scratch folder on short relative names; only the
# programs' paths are quoted in.
bench_scratch cfgcodec-bench
in=plain.ini
enc=encoded.cfg
qdriver=$(printf %q "$driver")
qcli=$(printf %q "$cli")
echo "Making a ${size_mib} MiB test file in $work ..."
head -c "$((size_mib * 1024 * 1024))" /dev/urandom >"$in"
"$driver" encode "$in" "$enc"
cat "$in" "$enc" >/dev/null  # page cache warm

# name|command, quoted for a shell; outputs overwrite the same file each run.
commands=(
  "dd|dd if=$in of=out-dd bs=1M status=none"
  "dd conv=fsync|dd if=$in of=out-ddsync bs=1M conv=fsync status=none"
  "cp|cp $in out-cp"
  "encode (library)|$qdriver encode $in out-encode"
  "decode (library)|$qdriver decode $enc out-decode"
  "encode (lib, no sync)|$qdriver encode $in out-encode-ns --no-sync"
  "decode (lib, no sync)|$qdriver decode $enc out-decode-ns --no-sync"
)
if [[ -x $cli ]]; then
  commands+=(
    "cfgcodec encode|$qcli encode -o out-cli-encode $in"
    "cfgcodec decode|$qcli decode -o out-cli-decode $enc"
    "encode --no-sync|$qcli encode --no-sync -o out-cli-encode-ns $in"
    "decode --no-sync|$qcli decode --no-sync -o out-cli-decode-ns $enc"
  )
  cli_note=""
else
  cli_note="note: $cli is not built; the cfgcodec encode/decode lines are skipped"
fi

# Each command once outside the timing: it must succeed, and the outputs must
# round-trip, or the timings mean nothing.
for entry in "${commands[@]}"; do bash -c "${entry#*|}"; done
cmp -s "$in" out-decode || { echo "files.sh: library decode did not give back the input" >&2; exit 1; }
cmp -s "$enc" out-encode || { echo "files.sh: library encode is not reproducible" >&2; exit 1; }
if [[ -z $cli_note ]]; then
  cmp -s "$enc" out-cli-encode || { echo "files.sh: cfgcodec encode differs from the library" >&2; exit 1; }
  cmp -s "$in" out-cli-decode || { echo "files.sh: cfgcodec decode did not give back the input" >&2; exit 1; }
  cmp -s "$enc" out-cli-encode-ns && cmp -s "$in" out-cli-decode-ns ||
    { echo "files.sh: cfgcodec --no-sync gave other outputs" >&2; exit 1; }
fi
cmp -s "$enc" out-encode-ns && cmp -s "$in" out-decode-ns ||
  { echo "files.sh: library --no-sync gave other outputs" >&2; exit 1; }

echo "Timing ${#commands[@]} commands: $rounds interleaved rounds of $runs runs each ..."
bench_interleaved times.tsv "$rounds" "$runs" 'rm -f out-*; sync' --warmup 1

median() { bench_median times.tsv "$1"; }
peak_kib() {  # peak resident set of one run, in KiB
  rm -f out-*
  sync
  /usr/bin/time -f %M -o rss bash -c "exec $1" && cat rss
}

dd_median=$(median dd)
ddsync_median=$(median "dd conv=fsync")
echo
echo "$(date -u +%Y-%m-%d) $(nproc) cores, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)"
echo "file: $size_mib MiB, page cache warm; medians of $((rounds * runs)) runs per command"
printf '%-22s %12s %8s %14s %14s\n' command "median (s)" "x dd" "x dd fsync" "peak RSS (MiB)"
for entry in "${commands[@]}"; do
  name=${entry%%|*}
  m=$(median "$name")
  kib=$(peak_kib "${entry#*|}")
  printf '%-22s %12.3f %8.2f %14.2f %14.1f\n' "$name" "$m" "$(awk -v a="$m" -v b="$dd_median" 'BEGIN { print a / b }')" \
    "$(awk -v a="$m" -v b="$ddsync_median" 'BEGIN { print a / b }')" "$(awk -v k="$kib" 'BEGIN { print k / 1024 }')"
done
[[ -z $cli_note ]] || echo "$cli_note"
echo "targets: encode and decode (flushed) at most 1.20 x dd conv=fsync, with --no-sync at most 1.20 x dd;"
echo "         peak RSS under 32 MiB"

cd "$here/.."
if [[ -z $cli_note ]]; then bash "$here/many.sh" "$build"; fi
