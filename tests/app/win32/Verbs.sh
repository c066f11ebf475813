# Shell pieces for the installers' tests of Explorer's context-menu entries
# (sourced after WineTest.sh, WineDisplay.sh and ResultBoxes.sh, not run):
# the keys a setup or an MSI writes for .ini and .cfg, and each entry run as
# Explorer runs it: its command line read back from the registry, a real file
# for %1, no console. The caller sets `work`, `helper` and `fake_editor` (the
# tests' stand-in editor, a Linux path) and has a display started.

verbs_key='Software\Classes\SystemFileAssociations'
verb_names=(cfgcodec.edit cfgcodec.check cfgcodec.encode cfgcodec.decode)
verb_texts=("Edit settings" "Check" "Encode a copy" "Decode a copy")
verb_arguments=("edit" "check" "encode --beside-suffix -encoded --refuse-encoded" "decode --beside-suffix -decoded")

# expect_verbs ROOT DIR_W: every entry of .ini and .cfg in ROOT, with its menu
# text and its command line running DIR_W's cfgcodecw.exe.
expect_verbs() {
  local ext i key
  for ext in .ini .cfg; do
    for i in "${!verb_names[@]}"; do
      key="$1\\$verbs_key\\$ext\\shell\\${verb_names[i]}"
      expect_value "$key" "(Default)" "REG_SZ ${verb_texts[i]}"
      expect_value "$key\\command" "(Default)" "REG_SZ \"$2\\cfgcodecw.exe\" ${verb_arguments[i]} \"%1\""
    done
  done
}

# verbs_gone ROOT: none of our entries is left in ROOT, nor keys they alone
# needed.
verbs_gone() {
  local ext name
  for ext in .ini .cfg; do
    for name in "${verb_names[@]}"; do
      ! key_exists "$1\\$verbs_key\\$ext\\shell\\$name" || return 1
    done
    ! key_exists "$1\\$verbs_key\\$ext\\shell" || return 1
  done
}

# remove_verbs ROOT: after a failed or killed run, our entries gone from ROOT,
# and the keys above them too when nothing else is left in them, so that the
# next run (this test's or another installer test's) starts clean.
remove_verbs() {
  local ext name
  for ext in .ini .cfg; do
    for name in "${verb_names[@]}"; do
      wine_run reg delete "$1\\$verbs_key\\$ext\\shell\\$name" /f </dev/null >/dev/null 2>&1 || true
    done
    delete_key_if_empty "$1\\$verbs_key\\$ext\\shell"
    delete_key_if_empty "$1\\$verbs_key\\$ext"
  done
  return 0
}

# delete_key_if_empty KEY (HKCU\... or HKLM\...): deleted when `reg query`
# lists nothing in it but its own name and an unset default value. Wine's reg
# names the key by its long root name, and each subkey on a line of its own.
delete_key_if_empty() {
  local listing own=$1
  key_exists "$1" || return 0
  own=${own/#HKCU\\/HKEY_CURRENT_USER\\}
  own=${own/#HKLM\\/HKEY_LOCAL_MACHINE\\}
  listing=$(wine_run reg query "$1" </dev/null 2>/dev/null | tr -d '\r') || return 0
  if own=$own awk 'tolower($0) == tolower(ENVIRON["own"]) || /^ *$/ || /^    \(Default\)    REG_SZ *$/ { next }
                   { found = 1 } END { exit found }' <<<"$listing"; then
    wine_run reg delete "$1" /f </dev/null >/dev/null 2>&1 || true
  fi
  return 0
}

# run_verb ROOT EXT VERB FILE [ENV ARGUMENTS...]: starts the entry's command
# line as the registry has it, FILE (a Linux path) for %1, with ENV's
# arguments in its environment (see windowless_start).
run_verb() {
  local command
  command=$(reg_value "$1\\$verbs_key\\$2\\shell\\$3\\command" "(Default)") || fail "no command for $3 of $2"
  command=${command#REG_SZ }
  [[ $command =~ ^\"([^\"]+)\"\ (.*)\ \"%1\"$ ]] || fail "$3's command line \"$command\" is not \"PROGRAM\" ... \"%1\""
  local program=${BASH_REMATCH[1]} arguments
  read -ra arguments <<<"${BASH_REMATCH[2]}"
  local file_w
  file_w=$(unix_to_windows "$4")
  windowless_start "${@:5}" -- "$program" "${arguments[@]}" "$file_w"
}

# cli_says DIR_W NAME ARGS...: what DIR_W's cfgcodec.exe prints (both streams)
# for ARGS, the box's text for it in $said, its exit code in $said_code.
cli_says() {
  local dir_w=$1 name=$2
  shift 2
  said_code=0
  wine_run "$dir_w\\cfgcodec.exe" "$@" </dev/null >"$work/$name.said" 2>&1 || said_code=$?
  said=$(box_text_of "$work/$name.said")
}

# exercise_verbs ROOT DIR_W: every entry run on real files of both types, as
# a person would from the menu, with the boxes and files they leave.
exercise_verbs() {
  local root=$1 dir_w=$2 files=$work/verbs
  rm -rf "$files"
  mkdir "$files"
  program_w=$dir_w\\cfgcodecw.exe
  printf '[Board]\r\nName=Verbs\r\n' >"$files/plain.ini"
  local plain_w device_w
  plain_w=$(unix_to_windows "$files/plain.ini")
  device_w=$(unix_to_windows "$files/device.cfg")
  cli_says "$dir_w" encode encode -o "$device_w" "$plain_w"
  [[ $said_code == 0 ]] || fail "cfgcodec.exe encode failed: $said"

  # Check: the verdict, sound or not.
  cli_says "$dir_w" check-sound check "$device_w"
  run_verb "$root" .cfg cfgcodec.check "$files/device.cfg"
  expect_box "$said" 0 "$root Check of an encoded .cfg"
  cli_says "$dir_w" check-plain check "$plain_w"
  run_verb "$root" .ini cfgcodec.check "$files/plain.ini"
  expect_box "$said" 1 "$root Check of a plain .ini"

  # Encode a copy: no box, the copy beside; a second time the name is taken.
  run_verb "$root" .ini cfgcodec.encode "$files/plain.ini"
  expect_no_box 0 "$root Encode a copy"
  cmp -s "$files/plain-encoded.ini" "$files/device.cfg" || fail "$root Encode a copy: plain-encoded.ini differs"
  cli_says "$dir_w" taken encode --beside-suffix -encoded "$plain_w"
  [[ $said_code == 1 && $said == *"plain-encoded.ini: already exists"* ]] || fail "cfgcodec.exe replaced a taken name: $said"
  run_verb "$root" .ini cfgcodec.encode "$files/plain.ini"
  expect_box "$said" 1 "$root Encode a copy over a taken name"
  cmp -s "$files/plain-encoded.ini" "$files/device.cfg" || fail "$root Encode a copy changed a taken name"
  # Of a file already encoded, sound or damaged: a box that says what it is,
  # and no copy.
  cp "$files/device.cfg" "$files/damaged.cfg"
  printf 'X' >>"$files/damaged.cfg"
  local encoded
  for encoded in device damaged; do
    cli_says "$dir_w" "again-$encoded" encode --beside-suffix -encoded --refuse-encoded "$(unix_to_windows "$files/$encoded.cfg")"
    [[ $said_code == 1 && $said == *"$encoded.cfg: already encoded, checksum "*"; not encoded again"* ]] ||
      fail "cfgcodec.exe encoded $encoded.cfg again: $said"
    run_verb "$root" .cfg cfgcodec.encode "$files/$encoded.cfg"
    expect_box "$said" 1 "$root Encode a copy of an encoded $encoded.cfg"
    [[ ! -e $files/$encoded-encoded.cfg ]] || fail "$root Encode a copy encoded $encoded.cfg again"
  done
  rm -f "$files/damaged.cfg"

  # Decode a copy.
  run_verb "$root" .cfg cfgcodec.decode "$files/device.cfg"
  expect_no_box 0 "$root Decode a copy"
  cmp -s "$files/device-decoded.cfg" "$files/plain.ini" || fail "$root Decode a copy: device-decoded.cfg differs"

  # Edit settings: a plain file is refused with a word on editing it
  # directly; an encoded one goes to the editor and is encoded back.
  cli_says "$dir_w" edit-plain edit "$plain_w"
  [[ $said == *"not an encoded configuration file; edit it directly"* ]] || fail "cfgcodec.exe edit of a plain file: $said"
  run_verb "$root" .ini cfgcodec.edit "$files/plain.ini"
  expect_box "$said" 1 "$root Edit settings of a plain .ini"
  run_verb "$root" .cfg cfgcodec.edit "$files/device.cfg" "VISUAL=$(unix_to_windows "$fake_editor")" \
    "CFGCODEC_FAKE_EDITOR_ACTION=append:Fans=4"
  expect_no_box 0 "$root Edit settings of an encoded .cfg"
  wine_run "$dir_w\\cfgcodec.exe" show "$device_w" </dev/null >"$work/shown.txt" 2>&1 || fail "the edited file does not decode"
  grep -q '^Fans=4' "$work/shown.txt" || fail "$root Edit settings: the saved change is not in device.cfg: $(cat "$work/shown.txt")"
  rm -rf "$files"
}
