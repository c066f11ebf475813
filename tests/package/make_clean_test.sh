#!/usr/bin/env bash
# `make clean` removes the project's own build folders and dist/ beside the
# Makefile and nothing else, whatever BUILD, DIST and the other folder
# variables say on the command line or in the environment. It runs a copy of
# the Makefile in a scratch folder, each variable aimed at a victim folder of
# its own in the same scratch folder, so a clean gone wrong can only remove
# scratch files.
#
#   make_clean_test.sh MAKEFILE
set -uo pipefail

if (($# != 1)); then
  echo "usage: make_clean_test.sh MAKEFILE" >&2
  exit 2
fi
makefile=$1
[[ -f $makefile ]] || { echo "make_clean_test: $makefile: no such file" >&2; exit 2; }
command -v make >/dev/null || { echo "make_clean_test: make is missing" >&2; exit 1; }
# A make above this test (make check) passes its own flags and variables down.
unset MAKEFLAGS MFLAGS MAKELEVEL MAKEFILES

scratch=$(mktemp -d "${TMPDIR:-/tmp}/cfgcodec-clean.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
project=$scratch/project victims=$scratch/victims elsewhere=$scratch/elsewhere

# What clean removes, and what beside it in the project's folder it leaves.
own=(build build-asan build-fuzz build-gui build-bench build-package build-windows dist)
kept=(Makefile src/main.cpp build-mine/CMakeCache.txt)
# Every variable that names a folder, and the Makefile's own names for its
# folder and its list, which no command line may change either.
variables=(BUILD ASAN_BUILD FUZZ_BUILD GUI_BUILD BENCH_BUILD PACKAGE_BUILD WINDOWS_BUILD
           WINDOWS_DEPS_PREFIX DIST PROJECT_DIR CLEAN_FOLDERS)

# A fresh project copy with every build folder full, a victim folder for each
# variable, and a build folder in another working folder.
prepare() {
  rm -rf "$project" "$victims" "$elsewhere"
  mkdir -p "$project/src" "$project/build-mine" "$elsewhere/build" || return 1
  cp "$makefile" "$project/Makefile" &&
    touch "$project/src/main.cpp" "$project/build-mine/CMakeCache.txt" "$elsewhere/build/kept" || return 1
  local name
  for name in "${own[@]}"; do
    mkdir -p "$project/$name/sub" && touch "$project/$name/sub/file" || return 1
  done
  for name in "${variables[@]}"; do
    mkdir -p "$victims/$name" && touch "$victims/$name/file" || return 1
  done
}

# The variables as NAME=VALUE words, each aimed at its victim.
assignments=()
for name in "${variables[@]}"; do
  assignments+=("$name=$victims/$name")
done

passed=0 failed=0
# run_case NAME COMMAND...: prepares the scratch tree, runs COMMAND (a make
# clean in some form), and checks what is gone and what is left.
run_case() {
  local name=$1 problems="" entry
  shift
  if ! prepare; then
    echo "make_clean_test: cannot prepare the scratch folder $scratch" >&2
    exit 1
  fi
  "$@" >"$scratch/out" 2>&1 || problems+="  make failed:"$'\n'"$(sed 's/^/    /' "$scratch/out")"$'\n'
  for entry in "${own[@]}"; do
    [[ -e $project/$entry ]] && problems+="  $entry is still there"$'\n'
  done
  for entry in "${kept[@]}"; do
    [[ -e $project/$entry ]] || problems+="  $entry was removed"$'\n'
  done
  for entry in "${variables[@]}"; do
    [[ -e $victims/$entry/file ]] || problems+="  the folder named by $entry was removed"$'\n'
  done
  [[ -e $elsewhere/build/kept ]] || problems+="  build/ in the working folder was removed"$'\n'
  if [[ -z $problems ]]; then
    passed=$((passed + 1))
    echo "ok: $name"
  else
    failed=$((failed + 1))
    echo "FAIL: $name"
    printf '%s' "$problems"
  fi
}

in_project() { (cd "$project" && "$@"); }
in_elsewhere() { (cd "$elsewhere" && "$@"); }

run_case "plain make clean" in_project make clean
run_case "variables on the command line" in_project make clean "${assignments[@]}"
run_case "variables in the environment" in_project env "${assignments[@]}" make clean
run_case "variables in the environment, make -e" in_project env "${assignments[@]}" make -e clean
run_case "make -C from another folder" in_elsewhere make -C ../project clean "${assignments[@]}"
run_case "make -f from another folder" in_elsewhere make -f ../project/Makefile clean "${assignments[@]}"

echo "make_clean_test: $passed passed, $failed failed"
((failed == 0))
