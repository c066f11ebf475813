#!/usr/bin/env bash
# Builds the command line of an earlier commit, in a folder of its own, so
# that many.sh can time it beside this build in the same runs ("today" in its
# table). The commit's files are taken with git archive (nothing checked out,
# no worktree) and built with their own bench preset; the build is kept and
# only redone when the commit changes.
#
#   bench/baseline.sh COMMIT FOLDER [JOBS]
#
# Prints the program's path as the last line.
set -euo pipefail

[[ $# -ge 2 ]] || { echo "usage: bench/baseline.sh COMMIT FOLDER [JOBS]" >&2; exit 2; }
commit=$1 folder=$2 jobs=${3:-2}
here=$(cd "$(dirname "$0")/.." && pwd)
command -v git >/dev/null || { echo "baseline.sh: git is missing" >&2; exit 1; }
id=$(git -C "$here" rev-parse --verify --quiet "$commit^{commit}") ||
  { echo "baseline.sh: $commit is no commit of $here" >&2; exit 1; }
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
if [[ ! -f $folder/commit || $(<"$folder/commit") != "$id" ]]; then
  rm -rf "$folder/src" "$folder/commit"
  mkdir "$folder/src"
  git -C "$here" archive "$id" | tar -x -C "$folder/src"
fi
(cd "$folder/src" && cmake --preset bench >"$folder/configure.log" 2>&1) ||
  { cat "$folder/configure.log" >&2; exit 1; }
cmake --build "$folder/src/build-bench" --target cfgcodec -j "$jobs" >"$folder/build.log" 2>&1 ||
  { tail -n 40 "$folder/build.log" >&2; exit 1; }
printf '%s\n' "$id" >"$folder/commit"
printf '%s\n' "$folder/src/build-bench/bin/cfgcodec"
