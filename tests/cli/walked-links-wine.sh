#!/bin/bash
# A walked tree whose folder is a link to a folder outside it, under Wine.
# Wine shows a Unix symbolic link as a plain folder, so the walk goes into
# it, as it would into a folder swapped for a junction on Windows after the
# walk listed it. No file below it is read: each is refused as lying below a
# link, whether the batch writes an output folder or in place, and the file
# outside is left as it was; the files of the tree itself are done.
#
# Usage: walked-links-wine.sh SOURCE_DIR CFGCODEC_EXE WINEPREFIX
set -euo pipefail

[[ $# -eq 3 ]] || { echo "usage: walked-links-wine.sh SOURCE_DIR CFGCODEC_EXE WINEPREFIX" >&2; exit 2; }
source_dir=$(realpath "$1") cli=$(realpath "$2")
# shellcheck source=../app/win32/WineTest.sh
source "$source_dir/tests/app/win32/WineTest.sh"
wine_setup "$3"

work=$(mktemp -d "${TMPDIR:-/tmp}/cfgcodec-wine-links-XXXXXX")
cleanup() {
  status=$?
  wine_leave
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
wine_join "$source_dir/scripts/windows/wine-session.sh"
work_w=$(unix_to_windows "$work")

plain=$'[Board]\r\nName=X1\r\n' secret=$'[Root]\r\nPassword=outside\r\n'
for mode in output-dir in-place; do
  rm -rf "$work/tree" "$work/outside" "$work/out"
  mkdir -p "$work/tree/real" "$work/outside/deeper"
  printf '%s' "$plain" >"$work/tree/real/a.ini"
  printf '%s' "$secret" >"$work/outside/secret.ini"
  printf '%s' "$secret" >"$work/outside/deeper/secret.ini"
  ln -s ../outside "$work/tree/relative"
  ln -s "$work/outside" "$work/tree/absolute"
  if [[ $mode == output-dir ]]; then
    where=(--output-dir "$work_w\\out")
  else
    where=(--in-place)
  fi
  status=0
  wine_run "$cli" encode -r "${where[@]}" "$work_w\\tree" </dev/null >"$work/out.log" 2>"$work/err.log" ||
    status=$?
  [[ $status == 1 ]] || fail "$mode: status $status, not 1: $(cat "$work/err.log")"
  for link in relative absolute; do
    for name in secret.ini deeper\\secret.ini; do
      line="cfgcodec: $work_w\\tree\\$link\\$name: is a symbolic link, or lies below one; not followed"
      grep -qxF "$line" <(tr -d '\r' <"$work/err.log") ||
        fail "$mode: no line \"$line\" among: $(cat "$work/err.log")"
    done
  done
  for file in secret.ini deeper/secret.ini; do
    cmp -s <(printf '%s' "$secret") "$work/outside/$file" || fail "$mode: outside/$file was changed"
  done
  if [[ $mode == output-dir ]]; then
    found=$(cd "$work/out" && find . -type f | sort | tr '\n' ' ')
    [[ $found == "./real/a.ini " ]] || fail "$mode: the output folder holds $found"
    ! cmp -s <(printf '%s' "$plain") "$work/out/real/a.ini" || fail "$mode: the tree's own file was not encoded"
  else
    ! cmp -s <(printf '%s' "$plain") "$work/tree/real/a.ini" || fail "$mode: the tree's own file was not encoded"
  fi
  echo "walked links, $mode: the files below the links refused, the tree's own done"
done
