#!/usr/bin/env bash
# The manual page keeps up with the program: every subcommand `cfgcodec
# --help` lists has its synopsis line and its entry under COMMANDS, and groff
# formats the page without a warning.
#
#   manual-page.sh CFGCODEC MANUAL_PAGE
set -euo pipefail

program=$1
page=$2
fail=0

commands=$("$program" --help | sed -n '/^Subcommands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }')
[ -n "$commands" ] || { echo "no subcommands found in cfgcodec --help" >&2; exit 1; }
for command in $commands; do
  grep -qx "\.B cfgcodec $command" "$page" || { echo "no synopsis line for $command" >&2; fail=1; }
  # An entry under COMMANDS: a .TP paragraph whose tag is the command.
  awk -v c="$command" '/^\.SH COMMANDS/ { on = 1; next } /^\.SH/ { on = 0 }
                       on && prev == ".TP" && $0 == ".B " c { found = 1 } { prev = $0 }
                       END { exit !found }' "$page" || { echo "no entry under COMMANDS for $command" >&2; fail=1; }
done

if command -v groff >/dev/null; then
  warnings=$(groff -man -ww -z -Tutf8 "$page" 2>&1)
  [ -z "$warnings" ] || { printf 'groff warns:\n%s\n' "$warnings" >&2; fail=1; }
fi
[ $fail = 0 ] && echo "the manual page covers: $(echo $commands)"
exit $fail
