#!/usr/bin/env bash
# What the shared library shows a host: only cfgcodec_* defined, and none of
# the process-wide calls a library must leave to its program imported.
#   check-exports.sh LIBRARY
set -uo pipefail
library=$1
faults=0
defined=$(nm -D --defined-only "$library" | awk '{ sub(/@.*/, "", $3); print $3 }') || { echo "nm failed on $library"; exit 1; }
# The version node of the version script is a name of its own, not a symbol.
others=$(printf '%s\n' "$defined" | grep -v -e '^cfgcodec_' -e '^CFGCODEC_[0-9]*$' -e '^$')
if [[ -n $others ]]; then
  echo "defined beyond cfgcodec_*:"; printf '  %s\n' $others
  faults=1
fi
for needed in cfgcodec_encode cfgcodec_decode_file cfgcodec_pieces_feed cfgcodec_ini_set cfgcodec_strerror; do
  grep -qx "$needed" <<< "$defined" || { echo "not exported: $needed"; faults=1; }
done
imported=$(nm -D --undefined-only "$library" | awk '{ sub(/@.*/, "", $2); print $2 }')
for banned in sigaction signal getenv secure_getenv exit _exit abort umask; do
  if grep -qx "$banned" <<< "$imported"; then
    echo "imports $banned"
    faults=1
  fi
done
soname=$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[[ $soname == libcfgcodec.so.1 ]] || { echo "SONAME is '$soname', not libcfgcodec.so.1"; faults=1; }
((faults == 0)) && echo "exports: cfgcodec_* alone; no signal, environment, exit or umask calls; SONAME $soname"
exit $faults
