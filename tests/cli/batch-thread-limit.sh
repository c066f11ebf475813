#!/usr/bin/env bash
# A batch under an address-space limit (ulimit -v) too tight for the threads
# it asks for: 51 small files in a tree, encoded in place with -r and -j 16
# or -j 64 (durable, so with its flushing threads too, and with --no-sync),
# and with the default workers. The system refuses some of the threads; the
# batch goes on with those it started, so each run succeeds with nothing on
# standard error, every file is encoded, and decodes back to what it was.
# Not registered for the sanitizer builds, whose shadow memory needs far more
# address space than any such limit.
#
#   batch-thread-limit.sh CFGCODEC SCRATCH_PARENT
set -euo pipefail

program=$1
scratch=$(mktemp -d "$2/batch-thread-limit.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
unset CFGCODEC_KEY

# About 98 MiB: room for the program and a few threads, not for 16 stacks of
# 8 MiB, whatever `ulimit -s` the test was started with.
limit_kib=100000
stack_kib=8192

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

mkdir -p plain/a plain/b/c
for i in $(seq 1 51); do
  case $((i % 3)) in
    0) folder=plain ;;
    1) folder=plain/a ;;
    *) folder=plain/b/c ;;
  esac
  printf '[Board]\nName=board %d\nSerial=%08d\n' "$i" "$((i * 7919))" >"$folder/f$i.ini"
done

for options in "-j 16" "-j 64" "-j 64 --no-sync" ""; do
  what="encode --in-place -r ${options:-(default workers)}"
  rm -rf tree
  cp -r plain tree
  status=0
  # shellcheck disable=SC2086 # the options are words
  bash -c 'ulimit -s "$1" && ulimit -v "$2" && shift 2 && exec "$@"' limited "$stack_kib" "$limit_kib" \
    "$program" encode --in-place -r $options tree >out 2>err || status=$?
  [ "$status" = 0 ] || fail "$what: status $status ($(head -c 300 err))"
  [ ! -s err ] || fail "$what: standard error '$(head -c 300 err)'"
  # Outside the limit: every file is encoded and decodes back to its text.
  encoded=$("$program" check -r tree | grep -c ': encoded, checksum ok$' || true)
  if [ "$encoded" != 51 ]; then
    fail "$what: $encoded of 51 files encoded"
    continue
  fi
  "$program" decode --in-place -r tree 2>err || fail "$what: decoding back: $(head -c 300 err)"
  diff -r plain tree >/dev/null || fail "$what: a file decodes to other text than it had"
done

# Looser limits let every thread start and leave too little for what they then
# need; where that is, depends on the C library's arenas. Whatever the limit, a
# batch ends by itself (never aborted by the C library: its thread-local
# registrations allocate too), either done or with the one line of memory, and
# every file is either as it was or encoded to decode back to it.
for limit in 150000 300000 400000 800000 1000000; do
  for workers in 16 64; do
    what="encode --in-place -r -j $workers under ulimit -v $limit"
    rm -rf tree
    cp -r plain tree
    status=0
    bash -c 'ulimit -s "$1" && ulimit -v "$2" && shift 2 && exec "$@"' limited "$stack_kib" "$limit" \
      "$program" encode --in-place -r -j "$workers" tree >out 2>err || status=$?
    case $status in
      0) [ ! -s err ] || fail "$what: standard error '$(head -c 300 err)'" ;;
      1) [ "$(cat err)" = "cfgcodec: not enough memory" ] || fail "$what: status 1 with '$(head -c 300 err)'" ;;
      *) fail "$what: status $status ($(head -c 300 err))" ;;
    esac
    "$program" decode --in-place --skip-plain -r tree 2>err || fail "$what: decoding back: $(head -c 300 err)"
    diff -r plain tree >/dev/null || fail "$what: a file lost its text"
  done
done

if [ "$failures" != 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "batches under ulimit -v $limit_kib: all 51 files encoded with -j 16, -j 64 and the default; looser limits end cleanly"
