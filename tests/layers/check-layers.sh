#!/usr/bin/env bash
# The layers of src/ depend downwards only: each #include "..." of a source
# or header under src/LAYER names a header of LAYER itself or of a layer it
# may use, and toolkit headers (Qt's) appear only in the window's layers.
#
#   check-layers.sh SRC_DIR     checks the tree; one line per breach, exit 1
#   check-layers.sh --self-test  shows on scratch trees that breaches are found
set -uo pipefail

# Which layers each layer may include, itself first. Generated headers of
# the Qt window (ui_*.h, from Main.ui) count as the window's own.
declare -A may_use=(
  [platform]="platform"
  [codec/format]="codec/format"
  [codec/file]="codec/file codec/format platform"
  [ini]="ini"
  [system]="system codec/file codec/format platform"
  [ui]="ui system codec/file codec/format platform"
  [cli]="cli ini codec/file codec/format platform"
  [app]="app ui system codec/file codec/format platform"
)
toolkit_layers="ui app"

# The layer a path below src/ belongs to ("codec/file" for
# codec/file/ConfigCodec.h), or nothing for a path outside every layer.
layer_of() {
  local path=$1 name
  for name in "${!may_use[@]}"; do
    if [[ $path == "$name"/* ]]; then
      echo "$name"
      return
    fi
  done
}

check_tree() {
  local src=$1 breaches=0 file rel layer line included target allowed
  while IFS= read -r -d '' file; do
    rel=${file#"$src"/}
    layer=$(layer_of "$rel")
    if [[ -z $layer ]]; then
      echo "$rel: lies in no layer"
      breaches=$((breaches + 1))
      continue
    fi
    while IFS= read -r line; do
      if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
        included=${BASH_REMATCH[1]}
        # A bare name is a header beside the file, or one the window generates.
        [[ $included != */* ]] && continue
        target=$(layer_of "$included")
        allowed=" ${may_use[$layer]} "
        if [[ -z $target || $allowed != *" $target "* ]]; then
          echo "$rel: includes $included, which $layer may not use"
          breaches=$((breaches + 1))
        fi
      elif [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<(Q[A-Za-z]*)[/\>] ]]; then
        if [[ " $toolkit_layers " != *" ${layer%%/*} "* ]]; then
          echo "$rel: includes the toolkit header ${BASH_REMATCH[1]} below the window"
          breaches=$((breaches + 1))
        fi
      fi
    done < "$file"
  done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
  ((breaches == 0))
}

# Scratch trees, each with one file whose include is right or wrong.
self_test() {
  local work passed=0 failed=0 name layer include expect got
  work=$(mktemp -d "${TMPDIR:-/tmp}/cfgcodec-layers.XXXXXX") || exit 1
  trap 'rm -rf "$work"' RETURN
  local cases=(
    # name                     file                     include                       expected
    "file layer on platform    codec/file/A.cpp         \"platform/Files.h\"          pass"
    "window on the accessor    ui/A.cpp                 \"system/IniAccess.h\"        pass"
    "beside itself             cli/A.cpp                \"Batch.h\"                   pass"
    "platform up to the codec  platform/A.cpp           \"codec/file/FileIo.h\"       fail"
    "format up to the files    codec/format/A.cpp       \"codec/file/ConfigCodec.h\"  fail"
    "accessor up to the cli    system/A.cpp             \"cli/Messages.h\"            fail"
    "cli sideways to the ui    cli/A.cpp                \"ui/Common.h\"               fail"
    "unknown folder            cli/A.cpp                \"misc/X.h\"                  fail"
    "Qt in the file layer      codec/file/A.cpp         <QString>                     fail"
    "Qt in the window          ui/A.cpp                 <QtWidgets/QLabel>            pass"
    "file in no layer          tools/A.cpp              <string>                      fail"
  )
  for entry in "${cases[@]}"; do
    read -r -a words <<< "$entry"
    expect=${words[-1]} include=${words[-2]} layer=${words[-3]}
    name=${entry%%  *}
    rm -rf "$work/src" && mkdir -p "$work/src/$(dirname "$layer")"
    printf '// a case\n#include %s\n' "$include" > "$work/src/$layer"
    if check_tree "$work/src" > "$work/out"; then got=pass; else got=fail; fi
    if [[ $got == "$expect" ]]; then
      passed=$((passed + 1))
    else
      failed=$((failed + 1))
      echo "FAIL: $name: expected $expect, got $got: $(cat "$work/out")"
    fi
  done
  echo "$passed passed, $failed failed"
  ((failed == 0))
}

if [[ ${1-} == --self-test ]]; then
  self_test
else
  [[ -d ${1-} ]] || { echo "usage: check-layers.sh SRC_DIR | --self-test" >&2; exit 2; }
  check_tree "$1" && echo "layers: every include points down"
fi
