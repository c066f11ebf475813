#!/usr/bin/env bash
# The C library beside the C++ path and the command line: its buffers
# against EncodeBytes and DecodeBytes (cfgcodec_lib_bench, Google Benchmark,
# one run), then a 512 MiB file on a tmpfs through cfgcodec_encode_file
# against `cfgcodec encode --no-sync`, timed with hyperfine in interleaved
# rounds, with each one's peak resident memory from GNU time.
#
#   bench/lib.sh [BUILD_DIR]          (default: build)
#
# Environment: SIZE_MIB (default 512), ROUNDS (default 5), RUNS (default 3),
# LIB_TMPFS (the tmpfs for the file, default /dev/shm).
# Targets: the library at least 0.95 x the speed of its peer in each line;
# the file's peak memory at most the command line's + 1 MiB.
set -euo pipefail

source "$(dirname "$0")/common.sh"
build=$(bench_build_dir "${1-}")
size_mib=${SIZE_MIB:-512}
rounds=${ROUNDS:-5}
runs=${RUNS:-3}
bench_require lib.sh hyperfine awk /usr/bin/time
buffers="$build/bin/cfgcodec_lib_bench"
driver="$build/bin/cfgcodec_lib_file_bench"
cli="$build/bin/cfgcodec"
for program in "$buffers" "$driver" "$cli"; do
  [[ -x $program ]] || { echo "lib.sh: $program is not built" >&2; exit 1; }
done

echo "Buffers: the C library beside the C++ path, same run"
"$buffers" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true --benchmark_min_time=0.2 \
  --benchmark_format=csv 2>/dev/null >buffers.csv.tmp || { cat buffers.csv.tmp >&2; exit 1; }
# name,iterations,real_time,cpu_time,time_unit,bytes_per_second,...; the medians.
awk -F, '
  $1 ~ /_median"$/ {
    name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
    split(name, part, "/"); speed[part[2] "/" part[3]] = $6
  }
  END {
    printf "%-26s %14s %14s %14s %8s %8s\n", "buffer", "C++ (MB/s)", "C alloc", "C into", "alloc x", "into x"
    n = split("encode/4096 encode/1048576 encode/67108864 decode/4096 decode/1048576 decode/67108864", rows, " ")
    for (i = 1; i <= n; ++i) {
      split(rows[i], r, "/")
      cxx = speed["cxx_" r[1] "/" r[2]]; alloc = speed["c_alloc_" r[1] "/" r[2]]; into = speed["c_into_" r[1] "/" r[2]]
      printf "%-26s %14.0f %14.0f %14.0f %8.2f %8.2f\n", rows[i], cxx / 1e6, alloc / 1e6, into / 1e6, alloc / cxx, into / cxx
    }
  }' buffers.csv.tmp
rm -f buffers.csv.tmp

TMPDIR=${LIB_TMPFS:-/dev/shm}
export TMPDIR
bench_scratch cfgcodec-lib-bench
qdriver=$(printf %q "$driver")
qcli=$(printf %q "$cli")
head -c "$((size_mib * 1024 * 1024))" /dev/urandom >plain.ini
commands=(
  "cfgcodec encode --no-sync|$qcli encode --no-sync -o out-cli plain.ini"
  "cfgcodec_encode_file|$qdriver encode plain.ini out-lib"
)
for entry in "${commands[@]}"; do bash -c "${entry#*|}"; done
cmp -s out-cli out-lib || { echo "lib.sh: the library's encode differs from the command line's" >&2; exit 1; }
bench_interleaved times.tsv "$rounds" "$runs" 'rm -f out-*' --warmup 1
peak_kib() { rm -f out-*; /usr/bin/time -f %M -o rss bash -c "exec $1" && cat rss; }
echo
echo "$(date -u +%Y-%m-%d) $(nproc) cores; file: $size_mib MiB on $TMPDIR; medians of $((rounds * runs)) runs"
printf '%-26s %12s %8s %16s\n' command "median (s)" "speed x" "peak RSS (KiB)"
cli_median=$(bench_median times.tsv "cfgcodec encode --no-sync")
for entry in "${commands[@]}"; do
  name=${entry%%|*}
  m=$(bench_median times.tsv "$name")
  printf '%-26s %12.3f %8.2f %16s\n' "$name" "$m" "$(bench_ratio "$cli_median" "$m")" "$(peak_kib "${entry#*|}")"
done
echo "targets: every library line at least 0.95 x its peer; the file's peak RSS at most the command line's + 1024 KiB"
