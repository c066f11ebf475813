#!/bin/sh
# Signs Windows files in place with osslsigncode: Authenticode, SHA-256, and
# an RFC 3161 timestamp when a timestamp server is named.
#
#   windows-sign.sh FILE...
#
# The certificate and its key come from the environment, so that no path
# or password is ever part of a command line someone else builds (NSIS's
# !uninstfinalize runs this script on the uninstaller):
#
#   CFGCODEC_SIGN_PFX            the PKCS#12 file (.pfx, .p12)
#   CFGCODEC_SIGN_PASS_FILE      a file holding its password
#   CFGCODEC_SIGN_TIMESTAMP_URL  optional: the timestamp server
#
# Each file is signed into a copy beside it that then replaces it; a failed
# signature leaves the file as it was.
set -eu

if [ $# -eq 0 ]; then
  echo "usage: windows-sign.sh FILE..." >&2
  exit 2
fi
pfx=${CFGCODEC_SIGN_PFX-}
pass_file=${CFGCODEC_SIGN_PASS_FILE-}
timestamp=${CFGCODEC_SIGN_TIMESTAMP_URL-}
if [ -z "$pfx" ] || [ -z "$pass_file" ]; then
  echo "windows-sign: CFGCODEC_SIGN_PFX and CFGCODEC_SIGN_PASS_FILE must both be set" >&2
  exit 2
fi
for f in "$pfx" "$pass_file"; do
  if [ ! -f "$f" ] || [ ! -r "$f" ]; then
    echo "windows-sign: $f: not a readable file" >&2
    exit 1
  fi
done

# sign_into IN OUT
sign_into() {
  if [ -n "$timestamp" ]; then
    osslsigncode sign -pkcs12 "$pfx" -readpass "$pass_file" -h sha256 -n cfgcodec -ts "$timestamp" -in "$1" -out "$2"
  else
    osslsigncode sign -pkcs12 "$pfx" -readpass "$pass_file" -h sha256 -n cfgcodec -in "$1" -out "$2"
  fi
}

for file in "$@"; do
  if [ ! -f "$file" ] || [ -L "$file" ]; then
    echo "windows-sign: $file: not a regular file" >&2
    exit 1
  fi
  signed=$file.signed
  rm -f "$signed"
  if ! sign_into "$file" "$signed" >"$signed.log" 2>&1; then
    echo "windows-sign: $file: osslsigncode failed:" >&2
    cat "$signed.log" >&2
    rm -f "$signed" "$signed.log"
    exit 1
  fi
  rm -f "$signed.log"
  mv -f "$signed" "$file"
  echo "windows-sign: signed $file"
done
