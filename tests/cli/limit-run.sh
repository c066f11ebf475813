# Sourced by the tests that run cfgcodec under an address-space limit
# (line-limit.sh, memory-limit.sh); they set `program` and `limit_kib` first.
#   fail TEXT          counts a failure and says what it was
#   limited ARGS...    runs cfgcodec under `ulimit -v $limit_kib`: its standard
#                      output goes to `out`, its standard error to `err`, its
#                      status to `status`
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

limited() {
  status=0
  bash -c 'ulimit -v "$1" && shift && exec "$@"' limited "$limit_kib" "$program" "$@" >out 2>err || status=$?
}
