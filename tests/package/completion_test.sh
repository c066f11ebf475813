#!/usr/bin/env bash
# The bash completion of cfgcodec, driven the way bash drives it: each case is
# a command line with the cursor at its end, split into COMP_WORDS as
# readline splits it, and the completion function's COMPREPLY is compared,
# sorted, with what a person pressing Tab should be offered. The file names
# come from a scratch folder; section and key names from real files read by
# the cfgcodec given. Section and key names that are shell code (in a plain
# and in an encoded file), and typed words that are, must never run: every
# case checks that no file named ran* appeared in the scratch folder.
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

# %q quotes non-ASCII bytes as $'\NNN' in the C locale; the cases expect them as
# they are.
export LC_ALL=C.UTF-8
work=$(mktemp -d "${TMPDIR:-/tmp}/cfgcodec-completion.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
# ~ is the scratch folder.
export HOME=$work
mkdir sub
printf '[Network]\nTimeout=5\nHost=example\n[Display]\nMode=1\n' > settings.ini
cp settings.ini "my settings.ini"
"$cfgcodec" encode --key 0x1234 -o keyed.cfg settings.ini || exit 1
# Section and key names that are shell code, each making a marker file of its
# own if it ran: in a plain file and in an encoded one.
code_names() {
  printf '%s\n' '[Safe]' "\`touch ran-$1-key\`=1" "\$(touch ran-$1-key2)=2" \
    "[\$(touch ran-$1-section)]" 'x=1' "[\`touch ran-$1-section2\`]" "\$(touch ran-$1-key3)=3"
}
code_names plain > code.ini
code_names encoded | "$cfgcodec" encode -o code.cfg - || exit 1
# Names the shell would read otherwise if offered as they are.
cat > names.ini <<'EOF'
[With space]
key with space=1
k'q=2
$k=3
k*=4
k\x=5
ké=6
[it's]
[say "hi"]
[$HOME]
[`b`]
[star*]
[semi;colon]
[back\slash]
[é]
[~tilde]
[a:b]
[a=b]
[user@host]
[#hash]
[!bang]
[one']
[two"]
[three!]
EOF
# bash-completion's helpers expect an interactive shell's options.
# shellcheck disable=SC1090
source "$helpers" || exit 1
# shellcheck disable=SC1090
source "$completion" || exit 1
# The program is called by the name typed first; here that name is the build's.
cfgcodec() { "$cfgcodec" "$@"; }

# Splits $1 into COMP_WORDS as readline does for a completion: at blanks
# outside quotes, with = and : outside quotes words of their own; a
# backslash outside single quotes keeps the next character in the word.
split_line() {
  local line=$1 word="" quote="" c i
  COMP_WORDS=()
  for ((i = 0; i < ${#line}; i++)); do
    c=${line:i:1}
    if [[ $c == \\ && $quote != "'" ]]; then
      word+=${line:i:2}
      ((i++))
    elif [[ -n $quote ]]; then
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
  "cfgcodec "                                     "check|decode|diff|edit|encode|get|git-setup|merge-driver|set|show|unset"
  "cfgcodec d"                                    "decode|diff"
  "cfgcodec diff --"                              "--help|--json|--key|--text"
  "cfgcodec diff --json settings.ini s"           "settings.ini|sub"
  "cfgcodec m"                                    "merge-driver"
  "cfgcodec merge-driver --"                      "--help|--key|--no-sync"
  "cfgcodec merge-driver settings.ini s"          "settings.ini|sub"
  "cfgcodec merge-driver settings.ini --"         ""
  "cfgcodec e"                                    "edit|encode"
  "cfgcodec --v"                                  "--version"
  "cfgcodec encode --sk"                          "--skip-encoded"
  "cfgcodec decode --sk"                          "--skip-plain"
  "cfgcodec decode --o"                           "--output|--output-dir"
  "cfgcodec show --"                              "--help|--key|--textconv"
  "cfgcodec set --"                               "--help|--key|--no-sync"
  "cfgcodec check --k"                            "--key"
  "cfgcodec check --"                             "--exclude|--files-from|--follow-links|--format|--help|--json|--key|--null|--quiet|--recursive|--summary"
  "cfgcodec check -r --json s"                    "settings.ini|sub"
  "cfgcodec unset --"                             "--help|--key|--no-sync"
  "cfgcodec unset s"                              "settings.ini|sub"
  "cfgcodec unset settings.ini "                  "Display|Network"
  "cfgcodec unset settings.ini Network "          "Host|Timeout"
  "cfgcodec unset settings.ini Network Host "     ""
  "cfgcodec set settings.ini Network Timeout 3 "  "Display|Network"
  "cfgcodec set settings.ini Network Timeout 3 D" "Display"
  "cfgcodec set settings.ini Network Timeout 3 Display " "Mode"
  "cfgcodec set settings.ini Network Timeout 3 Display Mode " ""
  "cfgcodec nosuch --"                            ""
  "cfgcodec encode --key "                        ""
  "cfgcodec encode -j "                           ""
  "cfgcodec encode --output-dir "                 "sub"
  "cfgcodec encode --output-dir=s"                "sub"
  "cfgcodec encode --files-from s"                "settings.ini|sub"
  "cfgcodec decode --exclude "                    ""
  "cfgcodec encode --dr"                          "--dry-run"
  "cfgcodec decode --s"                           "--skip-plain|--summary"
  "cfgcodec encode --n"                           "--no-sync|--null"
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
  "cfgcodec encode --f"                           "--files-from|--follow-links"
  "cfgcodec decode --f"                           "--files-from|--follow-links"
  "cfgcodec show --f"                             ""
)

# The same, for names that are shell code or that the shell reads otherwise
# unless quoted. Single quotes, so the backslashes here are what is typed
# and what is offered: each offer, read back by the shell after the part of
# the word readline keeps (the text up to an open quote, or up to the last
# = or : outside quotes), is the name itself.
# shellcheck disable=SC1003,SC2016
cases+=(
  # Names that are shell code, plain and encoded file: offered, never run.
  'cfgcodec get code.ini '                             'Safe|\$\(touch\ ran-plain-section\)|\`touch\ ran-plain-section2\`'
  'cfgcodec get code.cfg '                             'Safe|\$\(touch\ ran-encoded-section\)|\`touch\ ran-encoded-section2\`'
  'cfgcodec set code.ini Safe '                        '\$\(touch\ ran-plain-key2\)|\`touch\ ran-plain-key\`'
  'cfgcodec unset code.cfg Safe '                      '\$\(touch\ ran-encoded-key2\)|\`touch\ ran-encoded-key\`'
  'cfgcodec set code.ini Safe x 1 \$\(touch\ ran-plain-section\) '      'x'
  'cfgcodec set code.ini Safe x 1 "$(touch ran-typed)" '                  ''
  'cfgcodec get code.cfg Safe '                        '\$\(touch\ ran-encoded-key2\)|\`touch\ ran-encoded-key\`'
  'cfgcodec get code.ini Safe \`'                      '\`touch\ ran-plain-key\`'
  "cfgcodec set code.cfg Safe '\$"                     '$(touch ran-encoded-key2)'
  'cfgcodec set code.ini \$\(touch\ ran-plain-section\) '      'x'
  "cfgcodec get code.cfg '\$(touch ran-encoded-section)' "     'x'
  'cfgcodec set code.ini "\`touch ran-plain-section2\`" '      '\$\(touch\ ran-plain-key3\)'
  'cfgcodec get code.cfg \`touch\ ran-encoded-section2\` '     '\$\(touch\ ran-encoded-key3\)'
  'cfgcodec get code.ini \$'                           '\$\(touch\ ran-plain-section\)'
  "cfgcodec get code.ini '\$(touch ran-p"              '$(touch ran-plain-section)'
  'cfgcodec get code.cfg "\$(touch ran-e'              '\$(touch ran-encoded-section)'
  'cfgcodec get code.cfg "\`'                          '\`touch ran-encoded-section2\`'
  # Typed words that are shell code: nothing is offered and nothing runs.
  'cfgcodec merge-driver "$(touch ran-typed)'         ''
  'cfgcodec merge-driver base.cfg `touch ran-typed`'  ''
  'cfgcodec diff "$(touch ran-typed)'                 ''
  'cfgcodec get code.ini $(>ran-typed)'                ''
  'cfgcodec get code.ini `>ran-typed`'                 ''
  "cfgcodec get code.ini '\$(touch ran-typed)"         ''
  'cfgcodec get code.ini "$(touch ran-typed)'          ''
  'cfgcodec get code.ini "`touch ran-typed`'           ''
  'cfgcodec get code.ini $(touch ran-typed) '          ''
  'cfgcodec get code.ini "$(touch ran-typed)" '        ''
  'cfgcodec get `touch ran-typed` '                    ''
  'cfgcodec get $(touch\ ran-typed)/code.ini '         ''
  'cfgcodec get code.ini $(touch ran-typed)x '         ''
  'cfgcodec get --key "$(touch ran-typed)" code.ini '  ''
  'cfgcodec get --key=`touch ran-typed` code.ini '     ''
  'cfgcodec get code.ini "$(touch ran-typed)" x '      ''
  # File names typed as shell code (bash-completion 2.11 runs a word typed
  # as '$..., in _filedir): nothing runs.
  "cfgcodec check '\$(touch ran-typed)"                ''
  "cfgcodec get '\$(touch ran-typed)"                  ''
  "cfgcodec edit '\$(touch ran-typed)"                 ''
  "cfgcodec encode -o '\$(touch ran-typed)"            ''
  "cfgcodec encode --output-dir '\$(touch ran-typed)"  ''
  "cfgcodec get code.ini x > '\$(touch ran-typed)"     ''
  "cfgcodec show '\`touch ran-typed\`"                 ''
  # Every name comes back as itself.
  'cfgcodec get names.ini '                            'With\ space|\!bang|\#hash|\$HOME|\`b\`|\~tilde|a:b|a=b|back\\slash|it\'"'"'s|one\'"'"'|say\ \"hi\"|semi\;colon|star\*|three\!|two\"|user@host|é'
  'cfgcodec get names.ini W'                           'With\ space'
  'cfgcodec get names.ini With\ '                      'With\ space'
  "cfgcodec get names.ini 'With "                      'With space'
  'cfgcodec get names.ini "With '                      'With space'
  'cfgcodec get names.ini "W"it'                       'With\ space'
  'cfgcodec get names.ini i'                           "it\\'s"
  "cfgcodec get names.ini 'i"                          "it'\\''s"
  'cfgcodec get names.ini "i'                          "it's"
  'cfgcodec get names.ini sa'                          'say\ \"hi\"'
  "cfgcodec get names.ini 'say \""                     'say "hi"'
  'cfgcodec get names.ini "say \"h'                    'say \"hi\""'
  "cfgcodec get names.ini 'o"                          "one'\\'''"
  "cfgcodec get names.ini \$'o"                        "one\\''"
  'cfgcodec get names.ini o'                           "one\\'"
  'cfgcodec get names.ini "tw'                         'two\""'
  'cfgcodec get names.ini "th'                         'three"\!""'
  'cfgcodec get names.ini \$'                          '\$HOME'
  "cfgcodec get names.ini '\$H"                        '$HOME'
  'cfgcodec get names.ini "\$'                         '\$HOME'
  'cfgcodec get names.ini \`'                          '\`b\`'
  "cfgcodec get names.ini '\`"                         '`b`'
  'cfgcodec get names.ini st'                          'star\*'
  'cfgcodec get names.ini star*'                       'star\*'
  'cfgcodec get names.ini s*'                          ''
  'cfgcodec get names.ini st?r'                        ''
  'cfgcodec get names.ini [s]'                         ''
  'cfgcodec get names.ini sem'                         'semi\;colon'
  'cfgcodec get names.ini semi\;'                      'semi\;colon'
  'cfgcodec get names.ini ba'                          'back\\slash'
  'cfgcodec get names.ini back\\'                      'back\\slash'
  'cfgcodec get names.ini back\'                       'back\\slash'
  "cfgcodec get names.ini 'back\\"                     'back\slash'
  'cfgcodec get names.ini "back\\'                     'back\\slash'
  'cfgcodec get names.ini é'                           'é'
  "cfgcodec get names.ini \$'\\303\\251"               'é'
  "cfgcodec get names.ini \$'\\303\\251'"              'é'
  'cfgcodec get names.ini \~'                          '\~tilde'
  'cfgcodec get names.ini ~'                           '\~tilde'
  'cfgcodec get names.ini \#'                          '\#hash'
  'cfgcodec get names.ini \!'                          '\!bang'
  'cfgcodec get names.ini "!'                          '"\!"bang'
  'cfgcodec get names.ini a'                           'a:b|a=b'
  'cfgcodec get names.ini a:'                          'b'
  'cfgcodec get names.ini a='                          'b'
  "cfgcodec get names.ini 'a:"                         'a:b'
  'cfgcodec get names.ini u'                           'user@host'
  'cfgcodec set names.ini With\ space '                '\$k|k\'"'"'q|k\*|k\\x|key\ with\ space|ké'
  "cfgcodec set names.ini 'With space' k\\\\"          'k\\x'
  'cfgcodec set names.ini "With space" \$'             '\$k'
  "cfgcodec set names.ini W'ith sp'ace k\\'"           "k\\'q"
  'cfgcodec set names.ini "With"\ space k\*'           'k\*'
  "cfgcodec set names.ini \$'With\\x20space' k*"       'k\*'
  'cfgcodec get ~/settings.ini N'                      'Network'
  "cfgcodec get ~/'my settings.ini' N"                 'Network'
  'cfgcodec get \~/settings.ini N'                     ''
  'cfgcodec get ~+/my\ settings.ini N'                 'Network'
  "cfgcodec get \$'my\\x20settings.ini' N"             'Network'
  'cfgcodec get "my settings".ini N'                   'Network'
  'cfgcodec get my" "settings.ini N'                   'Network'
  "cfgcodec get --key '0x1234' keyed.cfg N"            'Network'
  'cfgcodec get --key="0x1234" keyed.cfg N'            'Network'
)

shopt -s nullglob
passed=0 failed=0
for ((n = 0; n < ${#cases[@]}; n += 2)); do
  line=${cases[n]} want=${cases[n + 1]}
  got=$(offers "$line")
  # Completing a line must never run what the line or a file holds.
  ran=(ran*)
  if [[ $got == "$want" && ${#ran[@]} == 0 ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL: %s\n  offered:  %s\n  expected: %s\n' "$line" "${got:-(nothing)}" "${want:-(nothing)}"
    ((${#ran[@]} == 0)) || printf '  ran:      %s\n' "${ran[*]}"
    rm -f -- "${ran[@]}"
  fi
done
echo "$passed passed, $failed failed"
((failed == 0))
