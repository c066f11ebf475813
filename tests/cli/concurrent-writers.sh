#!/usr/bin/env bash
# Writers of one file at the same time, as a provisioning script or a busy
# server starts them: no change is lost unseen and no file is left mixed.
#
#   concurrent-writers.sh CFGCODEC
#
# ROUNDS (default 50 for the sets, 10 for those through two names of one
# file, 30 for the rest) and SIZE_MIB make it smaller where every call is
# slow (the sanitizer builds).
#
#   - two `set`s of different keys at once keep both keys (encoded and plain
#     files alike);
#   - a `set` racing an `edit` never loses either change silently: both land,
#     or the edit says the file changed and keeps its text;
#   - a `set` that lands while the editor is open makes the edit refuse to
#     overwrite it, every time;
#   - twelve writers at once to an output with a second hard link (rewritten
#     in place) leave one complete, sound version: one writer's whole file;
#   - twelve `set`s (and then twelve `unset`s) at once through the two names
#     of a hard-linked file all succeed and all their changes land.
set -uo pipefail

cli=$(realpath -- "${1-}") && [[ -x $cli ]] || { echo "usage: concurrent-writers.sh CFGCODEC" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/cfgcodec-writers.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
# A refused edit keeps its text in the temporary folder, as it says: here,
# inside the scratch folder, so they go with it.
mkdir temp && export TMPDIR="$work/temp" || exit 1
export CFGCODEC_KEY=0x5A3CC3A5
unset VISUAL
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# --- Two sets at once -------------------------------------------------------
two_sets() {
  local form=$1 rounds=$2 lost=0 round a b
  for ((round = 0; round < rounds; ++round)); do
    printf '[s]\r\nbase=1\r\n' > plain.ini
    if [[ $form == encoded ]]; then
      "$cli" encode --no-sync plain.ini -o file.ini || { fail "$form: cannot make the file"; return; }
    else
      cp plain.ini file.ini
    fi
    "$cli" set --no-sync file.ini s a "$round" 2> a.err & a=$!
    "$cli" set --no-sync file.ini s b "$round" 2> b.err & b=$!
    wait "$a" || fail "$form round $round: the first set failed: $(cat a.err)"
    wait "$b" || fail "$form round $round: the second set failed: $(cat b.err)"
    if [[ $("$cli" get file.ini s a 2>&1) != "$round" || $("$cli" get file.ini s b 2>&1) != "$round" ||
          $("$cli" get file.ini s base 2>&1) != 1 ]]; then
      lost=$((lost + 1))
    fi
  done
  ((lost == 0)) || fail "$form: a change was lost in $lost of $rounds rounds of two sets at once"
}
two_sets encoded "${ROUNDS:-50}"
two_sets plain "${ROUNDS:-50}"

# --- A set racing an edit ---------------------------------------------------
# The editor adds a line to the text it is given; the set changes another key.
cat > add-line.sh <<'EOF'
#!/bin/sh
printf 'edited=1\r\n' >> "$1"
EOF
chmod +x add-line.sh
silent=0
race_rounds=${ROUNDS:-30}
for ((round = 0; round < race_rounds; ++round)); do
  printf '[s]\r\nbase=1\r\n' > plain.ini
  "$cli" encode --no-sync plain.ini -o file.ini || { fail "cannot make the file"; break; }
  EDITOR="$work/add-line.sh" "$cli" edit --no-sync file.ini 2> edit.err & e=$!
  "$cli" set --no-sync file.ini s set "$round" 2> set.err & s=$!
  wait "$e"; edit_status=$?
  wait "$s"; set_status=$?
  text=$("$cli" show file.ini 2>&1)
  [[ $set_status == 0 && $text == *"set=$round"* ]] || fail "round $round: the set was lost: $(cat set.err)"
  if [[ $edit_status == 0 ]]; then
    [[ $text == *"edited=1"* ]] || silent=$((silent + 1))
  elif ! grep -q 'changed on disk while it was edited; not overwritten' edit.err; then
    fail "round $round: the edit failed without saying the file changed: $(cat edit.err)"
  fi
done
((silent == 0)) || fail "an edit that said it saved lost its change in $silent of $race_rounds rounds"

# A set while the editor is open: the edit must refuse, and keep its text.
cat > set-meanwhile.sh <<EOF
#!/bin/sh
printf 'edited=1\r\n' >> "\$1"
'$cli' set --no-sync '$work/file.ini' s meanwhile 1
EOF
chmod +x set-meanwhile.sh
printf '[s]\r\nbase=1\r\n' > plain.ini
"$cli" encode --no-sync plain.ini -o file.ini
if EDITOR="$work/set-meanwhile.sh" "$cli" edit --no-sync file.ini 2> edit.err; then
  fail "an edit overwrote a set made while the editor was open"
else
  grep -q 'changed on disk while it was edited; not overwritten' edit.err ||
    fail "the refused edit gave another reason: $(cat edit.err)"
  kept=$(sed -n 's/.*kept in \(.*\)$/\1/p' edit.err)
  [[ -n $kept && $kept == "$TMPDIR"/* && $(cat -- "$kept") == *"edited=1"* ]] ||
    fail "the refused edit did not keep its text where it said: $(cat edit.err)"
  [[ $("$cli" get file.ini s meanwhile 2>&1) == 1 ]] || fail "the set made during the edit is gone"
fi

# --- Twelve writers to a hard-linked output ---------------------------------
# Each input is SIZE_MIB (default 8) MiB of one repeated line, so a mixed
# output cannot pass for any one writer's whole file, and long enough for
# the writers' copies to overlap.
size_mib=${SIZE_MIB:-8}
for ((k = 0; k < 12; ++k)); do
  yes "writer=$k" | head -c "$((size_mib << 20))" > "in$k.ini"
  "$cli" encode --no-sync "in$k.ini" -o "expected$k.cfg" || fail "cannot encode in$k.ini"
done
mixed=0
writer_rounds=${ROUNDS:-30}
for ((round = 0; round < writer_rounds; ++round)); do
  rm -f out.cfg twin.cfg
  cp expected0.cfg out.cfg && ln out.cfg twin.cfg
  pids=()
  for ((k = 0; k < 12; ++k)); do
    "$cli" encode --no-sync "in$k.ini" -o out.cfg 2> "w$k.err" & pids+=($!)
  done
  for ((k = 0; k < 12; ++k)); do
    wait "${pids[k]}" || fail "round $round: writer $k failed: $(cat "w$k.err")"
  done
  whole=no
  for ((k = 0; k < 12; ++k)); do
    cmp -s out.cfg "expected$k.cfg" && whole=yes
  done
  if [[ $whole != yes ]] || ! "$cli" check out.cfg > /dev/null 2>&1 || ! cmp -s out.cfg twin.cfg; then
    mixed=$((mixed + 1))
  fi
done
((mixed == 0)) || fail "twelve writers left a mixed or unsound output in $mixed of $writer_rounds rounds"

# --- Twelve sets through two names of one file -----------------------------
# A file with a second hard link is rewritten in place. Six writers change
# it through each name, each its own key; every one must succeed and every
# change must stay. Then as many unsets take the keys out again.
through_two_names() {
  local what=$1 round k lost=0 failed=0 status
  local rounds=${ROUNDS:-10}
  for ((round = 0; round < rounds; ++round)); do
    if [[ $what == set ]]; then
      printf '[s]\r\nbase=1\r\n' > plain.ini
    else
      { printf '[s]\r\nbase=1\r\n'; for ((k = 0; k < 12; ++k)); do printf 'k%d=%d\r\n' "$k" "$k"; done; } > plain.ini
    fi
    rm -f linked.ini twin.ini
    "$cli" encode --no-sync plain.ini -o linked.ini && ln linked.ini twin.ini || { fail "cannot make the file"; return; }
    local pids=()
    for ((k = 0; k < 12; ++k)); do
      local name=linked.ini
      ((k >= 6)) && name=twin.ini
      if [[ $what == set ]]; then
        "$cli" set --no-sync "$name" s "k$k" "$round" 2> "h$k.err" & pids+=($!)
      else
        "$cli" unset --no-sync "$name" s "k$k" 2> "h$k.err" & pids+=($!)
      fi
    done
    for ((k = 0; k < 12; ++k)); do
      wait "${pids[k]}"; status=$?
      if ((status != 0)); then
        failed=$((failed + 1))
        echo "round $round: $what $k exited $status: $(cat "h$k.err")"
      fi
    done
    local keys
    keys=$("$cli" get linked.ini s 2>&1)
    local kept=0
    for ((k = 0; k < 12; ++k)); do
      if [[ $what == set ]]; then
        [[ $("$cli" get linked.ini s "k$k" 2>&1) == "$round" ]] && kept=$((kept + 1))
      else
        grep -qx "k$k" <<< "$keys" || kept=$((kept + 1))
      fi
    done
    [[ $("$cli" get linked.ini s base 2>&1) == 1 ]] || kept=-1
    cmp -s linked.ini twin.ini || fail "round $round: the two names of the file differ after the ${what}s"
    echo "round $round: ${what}s through two names: $kept of 12 changes kept"
    ((kept == 12)) || lost=$((lost + 1))
  done
  ((failed == 0)) || fail "$failed of $((rounds * 12)) ${what}s through two names of one file failed"
  ((lost == 0)) || fail "${what}s through two names of one file lost changes in $lost of $rounds rounds"
}
through_two_names set
through_two_names unset

if ((failures > 0)); then
  echo "$failures failures"
  exit 1
fi
echo "concurrent writers: no change lost, no output mixed"
