#!/usr/bin/env bash
# The bash completion of cfgcodec, driven the way bash drives it: each case is
# a command line with the cursor at its end, split into COMP_WORDS as
# readline splits it, and the completion function's COMPREPLY is compared,
# sorted, with what a person pressing Tab should be offered. The file names
# come from a scratch folder; section and key names from real files read by
# the cfgcodec given.
#
#   completion_test.sh COMPLETION_FILE CFGCODEC
set -uo pipefail

completion=$(realpath "$1")
cfgcodec=$(realpath "$2")
helpers=/usr/share/bash-completion/bash_completion
if [[ ! -r $helpers ]]; then
  echo "completion_test: $helpers is missing (Debian package bash-completion; make deps installs it)" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/cfgcodec-completion.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir sub
printf '[Network]\nTimeout=5\nHost=example\n[Display]\nMode=1\n' > settings.ini
cp settings.ini "my settings.ini"
"$cfgcodec" encode --key 0x1234 -o keyed.cfg settings.ini || exit 1
# bash-completion's helpers expect an interactive shell's options.
# shellcheck disable=SC1090
source "$helpers" || exit 1
# shellcheck disable=SC1090
source "$completion" || exit 1
# The program is called by the name typed first; here that name is the build's.
cfgcodec() { "$cfgcodec" "$@"; }

# Splits $1 into COMP_WORDS as readline does for a completion: at blanks
# outside quotes, with = and : outside quotes words of their own.
split_line() {
  local line=$1 word="" quote="" c i
  COMP_WORDS=()
  for ((i = 0; i < ${#line}; i++)); do
    c=${line:i:1}
    if [[ -n $quote ]]; then
      word+=$c
      [[ $c == "$quote" ]] && quote=""
    elif [[ $c == [\"\'] ]]; then
      word+=$c quote=$c
    elif [[ $c == ' ' ]]; then
      [[ -n $word ]] && COMP_WORDS+=("$word")
      word=""
    elif [[ $c == [=:] ]]; then
      [[ -n $word ]] && COMP_WORDS+=("$word")
      COMP_WORDS+=("$c")
      word=""
    else
      word+=$c
    fi
  done
  COMP_WORDS+=("$word")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
}

# Runs the completion for $1 and prints its offers sorted, one line joined by |.
offers() {
  COMP_LINE=$1
  COMP_POINT=${#1}
  split_line "$1"
  COMPREPLY=()
  _cfgcodec cfgcodec "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | paste -sd '|'
}

# command line (cursor at its end)               expected offers, sorted, joined by |
cases=(
  "cfgcodec "                                     "check|decode|edit|encode|get|set|show"
  "cfgcodec e"                                    "edit|encode"
  "cfgcodec --v"                                  "--version"
  "cfgcodec encode --sk"                          "--skip-encoded"
  "cfgcodec decode --sk"                          "--skip-plain"
  "cfgcodec decode --o"                           "--output|--output-dir"
  "cfgcodec show --"                              "--help|--key"
  "cfgcodec set --"                               "--help|--key|--no-sync"
  "cfgcodec check --k"                            ""
  "cfgcodec nosuch --"                            ""
  "cfgcodec encode --key "                        ""
  "cfgcodec encode -j "                           ""
  "cfgcodec encode --output-dir "                 "sub"
  "cfgcodec encode --output-dir=s"                "sub"
  "cfgcodec encode -o s"                          "settings.ini|sub"
  "cfgcodec check s"                              "settings.ini|sub"
  "cfgcodec encode --key 0x1 -j 2 -r se"          "settings.ini"
  "cfgcodec encode -- --"                         ""
  "cfgcodec get settings.ini "                    "Display|Network"
  "cfgcodec get settings.ini Network T"           "Timeout"
  "cfgcodec set settings.ini Network "            "Host|Timeout"
  "cfgcodec set settings.ini Network Timeout "    ""
  "cfgcodec get 'my settings.ini' D"              "Display"
  "cfgcodec get --key 0x1234 keyed.cfg "          "Display|Network"
  "cfgcodec get --key=0x1234 keyed.cfg Network H" "Host"
  "cfgcodec get --key 0x1234 -- keyed.cfg N"      "Network"
  "cfgcodec get missing.ini "                     ""
  "cfgcodec get \"\$(touch ran)\" "               ""
  "cfgcodec edit settings.ini "                   ""
  "cfgcodec edit s"                               "settings.ini|sub"
)

passed=0 failed=0
for ((n = 0; n < ${#cases[@]}; n += 2)); do
  line=${cases[n]} want=${cases[n + 1]}
  got=$(offers "$line")
  if [[ $got == "$want" ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL: %q\n  offered:  %s\n  expected: %s\n' "$line" "${got:-(nothing)}" "${want:-(nothing)}"
  fi
done
# Completing a line must never run what the line holds.
if [[ -e ran ]]; then
  failed=$((failed + 1))
  echo "FAIL: completing a line with \$(touch ran) ran the command"
fi
echo "$passed passed, $failed failed"
((failed == 0))
