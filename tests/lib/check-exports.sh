#!/usr/bin/env bash
# What the shared library shows a host: only cfgcodec_* defined, exactly the
# ones the closing list of DOC (docs/library.md) names, and none of the
# process-wide calls a library must leave to its program imported.
#   check-exports.sh LIBRARY DOC
set -uo pipefail
library=$1 doc=$2
faults=0
defined=$(nm -D --defined-only "$library" | awk '{ sub(/@.*/, "", $3); print $3 }') || { echo "nm failed on $library"; exit 1; }
# The version node of the version script is a name of its own, not a symbol.
others=$(printf '%s\n' "$defined" | grep -v -e '^cfgcodec_' -e '^CFGCODEC_[0-9]*$' -e '^$')
if [[ -n $others ]]; then
  echo "defined beyond cfgcodec_*:"; printf '  %s\n' $others
  faults=1
fi
exported=$(printf '%s\n' "$defined" | grep '^cfgcodec_' | sort)
listed=$(sed -n '/^## Exported symbols/,$p' "$doc" | grep -o '`cfgcodec_[a-z_]*`' | tr -d '`' | sort -u)
if [[ $exported != "$listed" ]]; then
  echo "exported but not in $doc:"; comm -23 <(printf '%s\n' "$exported") <(printf '%s\n' "$listed")
  echo "in $doc but not exported:"; comm -13 <(printf '%s\n' "$exported") <(printf '%s\n' "$listed")
  faults=1
fi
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
