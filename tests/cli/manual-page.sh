#!/usr/bin/env bash
# The manual page and the command-line document keep up with the program:
# every subcommand `cfgcodec --help` lists has its synopsis line and its entry
# under COMMANDS; every option that `cfgcodec --help` and each subcommand's
# --help list is described in the page (as an entry under OPTIONS, or in its
# command's entry) and named in docs/cli.md; every option the page's OPTIONS
# describes is one the program has; and groff formats the page without a
# warning. The lists come from the program at test time, so a new option is
# checked as soon as it exists.
#
#   manual-page.sh CFGCODEC MANUAL_PAGE CLI_DOCUMENT
set -euo pipefail

program=$1
page=$2
document=$3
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

# options_of [COMMAND]: the option names the help lists, one a line
# (`-o,--output OUTPUT ...` gives -o and --output).
options_of() {
  "$program" "$@" --help | sed -n '/^Options:/,/^$/p' |
    awk '/^  -/ { n = split($1, names, ","); for (i = 1; i <= n; i++) print names[i] }'
}

# The page as text: `\-` a plain hyphen, no font changes.
text=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$page")
# The tags of the entries under OPTIONS.
option_tags=$(awk '/^\.SH OPTIONS/ { on = 1; next } /^\.SH/ { on = 0 }
                   on && prev == ".TP" { print } { prev = $0 }' <<<"$text")
# entry COMMAND: the command's entry under COMMANDS, up to the next command's.
entry() {
  awk -v c="$1" '
    /^\.SH COMMANDS/ { on = 1; next } /^\.SH/ { on = 0 }
    on && prev == ".TP" && /^\.B [a-z-]+$/ { inside = ($2 == c) }
    on && inside { print } { prev = $0 }' <<<"$text"
}
# names TEXT OPTION: OPTION stands in TEXT as a word of its own (matched in
# the shell: a process per check would make this test slow).
names() {
  local pattern="(^|[^A-Za-z0-9-])$2([^A-Za-z0-9-]|\$)"
  [[ $1 =~ $pattern ]]
}
document_text=$(cat "$document")

all_options=""
checked=0
for command in "" $commands; do
  command_entry=""
  [ -z "$command" ] || command_entry=$(entry "$command")
  for option in $(options_of $command); do
    # The names come from our own help; anything else would be a regular
    # expression of unknown shape.
    [[ $option =~ ^--?[A-Za-z0-9][A-Za-z0-9-]*$ ]] || { echo "odd option name in ${command:-cfgcodec} --help: $option" >&2; fail=1; continue; }
    all_options+=" $option"
    checked=$((checked + 1))
    where="${command:+$command }$option"
    if ! names "$option_tags" "$option" && ! names "$command_entry" "$option"; then
      echo "the manual page does not describe $where (no entry under OPTIONS, nor in the $command entry)" >&2
      fail=1
    fi
    names "$document_text" "$option" || { echo "$document does not name $where" >&2; fail=1; }
  done
done
[ $checked -gt 0 ] || { echo "no options found in any --help" >&2; fail=1; }

# The other way round: an entry under OPTIONS for an option the program lost.
for documented in $(grep -oE -- '(^|[ "])--?[A-Za-z0-9][A-Za-z0-9-]*' <<<"$option_tags" | tr -d ' "' | sort -u); do
  names "$all_options" "$documented" || { echo "the manual page describes $documented, which no --help lists" >&2; fail=1; }
done

if command -v groff >/dev/null; then
  warnings=$(groff -man -ww -z -Tutf8 "$page" 2>&1)
  [ -z "$warnings" ] || { printf 'groff warns:\n%s\n' "$warnings" >&2; fail=1; }
fi
[ $fail = 0 ] && echo "the manual page covers: $(echo $commands); the page and $document cover $checked options"
exit $fail
