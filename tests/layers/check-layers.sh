#!/usr/bin/env bash
# The layers of src/ depend downwards only, and on each other's public
# headers only. Each layer keeps what others may use in its include/ folder
# (src/codec/file/include/cfgcodec/file/ConfigCodec.h, included as
# "cfgcodec/file/ConfigCodec.h") and its internals beside its sources, where
# only the layer itself names them, by their bare names. So every
# #include "..." under src/LAYER is either
#   - a bare name of a header beside the file (or one the Qt window generates), or
#   - cfgcodec/<layer>/Name.h of LAYER itself or of a layer it may use, and
#     that header is in that layer's include/ folder;
# the C library (lib) names its public header cfgcodec.h by its bare name
# (and the cfgcodec_api.h the build writes beside it), and only its
# FileFront sources reach the file layer or the platform, so that the rest
# builds for a target without files;
# toolkit headers (Qt's) appear only in the Qt window's layers, and no line
# asks the preprocessor which system it builds for (#ifdef _WIN32): that
# choice is made once, by CMake, per source file.
#
# The programs over the file layer (the command line, the windows, the
# accessor) include only its face of it (Operations.h, and ConfigCodec.h for
# the whole-file operations, streams, the key and the default names), and
# none of them the platform's descriptors (platform/Files.h). A rule written
# once has one home, and its token appears nowhere else (comments aside): the
# signature's constants and bytes in codec/format; the UTF-16 conversion
# calls, splitting a path at a "/" or "\\" and the temporary names' prefix in
# platform.
#
# The tests follow the Qt and _WIN32 rules too: Qt only in the Qt window's tests.
#
#   check-layers.sh SRC_DIR [TESTS_DIR]  checks the trees; one line per breach, exit 1
#   check-layers.sh --self-test  shows on scratch trees that breaches are found
set -uo pipefail

# Which layers each layer may include, itself first.
declare -A may_use=(
  [platform]="platform"
  [codec/format]="codec/format"
  [codec/file]="codec/file codec/format platform"
  [ini]="ini platform"
  [accessor]="accessor codec/file codec/format platform"
  [ui]="ui accessor codec/file codec/format platform"
  [ui/qt]="ui/qt ui accessor codec/file codec/format platform"
  [ui/win32]="ui/win32 ui accessor codec/file codec/format platform"
  [cli]="cli ini codec/file codec/format platform"
  [lib]="lib ini codec/file codec/format platform"
  [app/qt]="ui/qt ui accessor codec/file codec/format platform"
  [app/win32]="ui/win32 ui accessor codec/file codec/format platform"
)
# The folder below include/cfgcodec/ that holds each layer's public headers.
declare -A public_name=(
  [platform]=platform [codec/format]=format [codec/file]=file [ini]=ini [accessor]=accessor
  [ui]=ui [ui/qt]=ui/qt [ui/win32]=ui/win32 [cli]=cli
)
toolkit_layers=" ui/qt app/qt "
# The layers the C library's sources other than FileFront.* may not include.
fileless_forbidden=" codec/file platform "

# The layers over the file layer, and what of it they may include.
face_users=" cli ui ui/qt ui/win32 app/qt app/win32 accessor "
file_face=" cfgcodec/file/Operations.h cfgcodec/file/ConfigCodec.h "

# A rule's token, the layer that is its home, and what the rule is. Checked
# on every line that is not a comment line.
token_rules=(
  'codec/format|(^|[^A-Za-z0-9_])(kSignature[01]|0[xX]8[aA]|0[xX][cC]3)([^A-Za-z0-9_]|$)|the signature test'
  'platform|(MultiByteToWideChar|WideCharToMultiByte)|the UTF-16 conversion'
  'platform|(find_last_of|find_first_of|rfind)[[:space:]]*\([[:space:]]*(u8|u|U|L)?('"'"'(/|\\\\)'"'"'|"[^"]*(/|\\\\)[^"]*")|the path separator rule'
  'platform|\.cfgcodec-|the temporary names'
)

# The breaches of the token rules in one line of `rel` (in `layer`), counted
# into REPLY.
check_tokens() {
  local rel=$1 layer=$2 line=$3 rule home pattern what
  REPLY=0
  # Most lines hold none of the tokens: a glob says so faster than the rules.
  [[ $line == *kSignature* || $line == *0[xX]* || $line == *ToWideChar* || $line == *ToMultiByte* ||
     $line == *find* || $line == *.cfgcodec-* ]] || return
  [[ $line =~ ^[[:space:]]*(//|/\*|\*) ]] && return
  # A comment after the code does not count either.
  line=${line%%//*}
  while [[ $line =~ ^(.*)/\*.*\*/(.*)$ ]]; do
    line=${BASH_REMATCH[1]}${BASH_REMATCH[2]}
  done
  for rule in "${token_rules[@]}"; do
    home=${rule%%|*}
    what=${rule##*|}
    pattern=${rule#*|}
    pattern=${pattern%|*}
    [[ $layer == "$home" || $layer == "$home"/* ]] && continue
    if [[ $line =~ $pattern ]]; then
      echo "$rel: ${BASH_REMATCH[0]# } is $what, whose home is src/$home"
      REPLY=$((REPLY + 1))
    fi
  done
}

# The layer a path below src/ belongs to, the longest one that holds it
# ("ui/qt" for ui/qt/include/cfgcodec/ui/qt/Main.h), or nothing, in REPLY
# (no subshell per include: the tree has hundreds).
layer_of() {
  local path=$1 name
  REPLY=""
  for name in "${!may_use[@]}"; do
    if [[ $path == "$name"/* && ${#name} -gt ${#REPLY} ]]; then
      REPLY=$name
    fi
  done
}

# The layer whose public header "cfgcodec/..." names, or nothing, in REPLY.
public_layer_of() {
  local included=$1 name prefix
  REPLY=""
  for name in "${!public_name[@]}"; do
    prefix="cfgcodec/${public_name[$name]}/"
    # The header itself, not a folder below: cfgcodec/ui/qt/X.h is ui/qt's.
    if [[ $included == "$prefix"* && ${included#"$prefix"} != */* ]]; then
      REPLY=$name
    fi
  done
}

check_tree() {
  local src=$1 breaches=0 file rel layer line included target allowed folder
  while IFS= read -r -d '' file; do
    rel=${file#"$src"/}
    layer_of "$rel"
    layer=$REPLY
    if [[ -z $layer ]]; then
      echo "$rel: lies in no layer"
      breaches=$((breaches + 1))
      continue
    fi
    folder=${file%/*}
    while IFS= read -r line; do
      if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
        included=${BASH_REMATCH[1]}
        if [[ $included != */* ]]; then
          # Generated beside the Qt window's sources by uic and moc.
          [[ $layer == ui/qt && ( $included == ui_*.h || $included == *.moc ) ]] && continue
          # The C library's public header, and the one the build writes for it.
          [[ $layer == lib && ( -f $src/lib/include/$included || $included == cfgcodec_api.h ) ]] && continue
          if [[ ! -f $folder/$included ]]; then
            echo "$rel: includes $included, which is no header beside it"
            breaches=$((breaches + 1))
          fi
          continue
        fi
        public_layer_of "$included"
        target=$REPLY
        allowed=" ${may_use[$layer]} "
        if [[ -z $target ]]; then
          echo "$rel: includes $included, which is no layer's public header"
          breaches=$((breaches + 1))
        elif [[ $allowed != *" $target "* ]]; then
          echo "$rel: includes $included, which $layer may not use"
          breaches=$((breaches + 1))
        elif [[ ! -f $src/$target/include/$included ]]; then
          echo "$rel: includes $included, which is not among $target's public headers"
          breaches=$((breaches + 1))
        elif [[ $layer == lib && ${rel##*/} != FileFront.* && $fileless_forbidden == *" $target "* ]]; then
          echo "$rel: includes $included; only lib/FileFront.* may reach $target, the rest builds without files"
          breaches=$((breaches + 1))
        elif [[ $face_users == *" $layer "* && $target == codec/file && $file_face != *" $included "* ]]; then
          echo "$rel: includes $included, which is inside the file layer; use its face, cfgcodec/file/Operations.h"
          breaches=$((breaches + 1))
        elif [[ $face_users == *" $layer "* && $included == cfgcodec/platform/Files.h ]]; then
          echo "$rel: includes $included, the platform's descriptors, which only the file layer handles"
          breaches=$((breaches + 1))
        fi
      elif [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<(Q[A-Za-z]*)[/\>] ]]; then
        if [[ $toolkit_layers != *" $layer "* ]]; then
          echo "$rel: includes the toolkit header ${BASH_REMATCH[1]} outside the Qt window"
          breaches=$((breaches + 1))
        fi
      elif [[ $line =~ ^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif).*_WIN32 ]]; then
        echo "$rel: asks the preprocessor for the system ($line); CMake picks a source per system"
        breaches=$((breaches + 1))
      else
        check_tokens "$rel" "$layer" "$line"
        breaches=$((breaches + REPLY))
      fi
    done < "$file"
  done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
  ((breaches == 0))
}

# The tests: Qt's headers only in the Qt window's tests, no #if on _WIN32.
check_tests() {
  local tests=$1 breaches=0 file rel line
  while IFS= read -r -d '' file; do
    rel=${file#"$tests"/}
    while IFS= read -r line; do
      if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<(Q[A-Za-z]*)[/\>] ]]; then
        if [[ $rel != ui/qt/* && $rel != app/qt/* ]]; then
          echo "tests/$rel: includes the toolkit header ${BASH_REMATCH[1]} outside the Qt window's tests"
          breaches=$((breaches + 1))
        fi
      elif [[ $line =~ ^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif).*_WIN32 ]]; then
        echo "tests/$rel: asks the preprocessor for the system ($line); CMake picks a source per system"
        breaches=$((breaches + 1))
      fi
    done < "$file"
  done < <(find "$tests" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
  ((breaches == 0))
}

# Scratch trees, each with one file whose include is right or wrong, beside
# the headers the cases name: a public and an internal one per layer used.
self_test() {
  local work passed=0 failed=0 name file include expect got header
  # count_case NAME EXPECTED GOT: one case's verdict, with the checker's
  # words (in $work/out) when it is not the one expected.
  count_case() {
    if [[ $3 == "$2" ]]; then
      passed=$((passed + 1))
    else
      failed=$((failed + 1))
      echo "FAIL: $1: expected $2, got $3: $(cat "$work/out")"
    fi
  }
  work=$(mktemp -d "${TMPDIR:-/tmp}/cfgcodec-layers.XXXXXX") || exit 1
  trap 'rm -rf "$work"' RETURN
  local headers=(
    platform/include/cfgcodec/platform/Files.h
    codec/file/include/cfgcodec/file/ConfigCodec.h
    codec/file/include/cfgcodec/file/Operations.h
    codec/file/include/cfgcodec/file/TextStream.h
    codec/file/SpoolFile.h
    codec/format/include/cfgcodec/format/Format.h
    accessor/include/cfgcodec/accessor/IniAccess.h
    ui/include/cfgcodec/ui/Actions.h
    ui/Common.h
    ui/qt/include/cfgcodec/ui/qt/Main.h
    cli/Batch.h
    cli/include/cfgcodec/cli/RunCli.h
    lib/include/cfgcodec.h
    ini/include/cfgcodec/ini/IniText.h
  )
  local cases=(
    # name                          file                   include                           expected
    "file layer on platform         codec/file/A.cpp       \"cfgcodec/platform/Files.h\"     pass"
    "window on the accessor         ui/A.cpp               \"cfgcodec/accessor/IniAccess.h\" pass"
    "Qt window on the shared layer  ui/qt/A.cpp            \"cfgcodec/ui/Actions.h\"         pass"
    "program on its window          app/qt/A.cpp           \"cfgcodec/ui/qt/Main.h\"         pass"
    "public header on its own       ui/qt/include/cfgcodec/ui/qt/B.h \"cfgcodec/ui/qt/Main.h\" pass"
    "internal beside itself         cli/A.cpp              \"Batch.h\"                       pass"
    "generated form                 ui/qt/A.cpp            \"ui_Main.h\"                     pass"
    "platform up to the codec       platform/A.cpp         \"cfgcodec/file/ConfigCodec.h\"   fail"
    "format up to the files         codec/format/A.cpp     \"cfgcodec/file/ConfigCodec.h\"   fail"
    "accessor up to the cli         accessor/A.cpp           \"cfgcodec/cli/RunCli.h\"         fail"
    "shared window up to Qt's       ui/A.cpp               \"cfgcodec/ui/qt/Main.h\"         fail"
    "one window into the other      ui/win32/A.cpp         \"cfgcodec/ui/qt/Main.h\"         fail"
    "cli sideways to the window     cli/A.cpp              \"cfgcodec/ui/Actions.h\"         fail"
    "into the file layer's insides  cli/A.cpp              \"codec/file/SpoolFile.h\"        fail"
    "into them by a relative path   cli/A.cpp              \"../codec/file/SpoolFile.h\"     fail"
    "another layer's internal name  ui/qt/A.cpp            \"Common.h\"                      fail"
    "a public name that is not      cli/A.cpp              \"cfgcodec/file/SpoolFile.h\"     fail"
    "unknown folder                 cli/A.cpp              \"cfgcodec/misc/X.h\"             fail"
    "Qt in the file layer           codec/file/A.cpp       <QString>                         fail"
    "Qt in the shared window        ui/A.cpp               <QtWidgets/QLabel>                fail"
    "Qt in the Qt window            ui/qt/A.cpp            <QtWidgets/QLabel>                pass"
    "system test in the source      codec/file/A.cpp       _WIN32                            fail"
    "file in no layer               tools/A.cpp            <string>                          fail"
    "C library's own header         lib/A.cpp              \"cfgcodec.h\"                      pass"
    "C library on the INI rules     lib/A.cpp              \"cfgcodec/ini/IniText.h\"          pass"
    "C library's front to files     lib/FileFront.cpp      \"cfgcodec/file/ConfigCodec.h\"     pass"
    "C library's buffers to files   lib/Buffers.cpp        \"cfgcodec/file/ConfigCodec.h\"     fail"
    "C library's INI to platform    lib/IniText.cpp        \"cfgcodec/platform/Files.h\"       fail"
    "cli up to the C library        cli/A.cpp              \"cfgcodec.h\"                      fail"
    "cli on the file layer's face   cli/A.cpp              \"cfgcodec/file/Operations.h\"    pass"
    "window on the whole-file calls ui/A.cpp               \"cfgcodec/file/ConfigCodec.h\"   pass"
    "cli beneath the face           cli/A.cpp              \"cfgcodec/file/TextStream.h\"    fail"
    "accessor beneath the face      accessor/A.cpp           \"cfgcodec/file/TextStream.h\"    fail"
    "the file layer on its own      codec/file/A.cpp       \"cfgcodec/file/TextStream.h\"    pass"
    "window on the descriptors      ui/win32/A.cpp         \"cfgcodec/platform/Files.h\"     fail"
    "cli on the descriptors         cli/A.cpp              \"cfgcodec/platform/Files.h\"     fail"
  )
  # One line of code each, for the rules' tokens outside their homes.
  local token_cases=(
    "signature constant in a window|ui/A.cpp|  return b[0] == kSignature0;|fail"
    "signature byte in the cli|cli/A.cpp|  if (b == 0xC3) return;|fail"
    "signature at home|codec/format/A.cpp|  return b[0] == kSignature0 && b[1] == 0x8A;|pass"
    "a longer number|cli/A.cpp|  return 0x8A00u;|pass"
    "in a comment|cli/A.cpp|  // the signature, 0x8A 0xC3|pass"
    "in a comment after code|lib/A.cpp|  NOT_ENCODED = 2,  /* no 0x8A 0xC3 signature */|pass"
    "before a comment|cli/A.cpp|  if (b == 0x8A) return;  // the signature|fail"
    "UTF-16 call in the cli|cli/AWin.cpp|  ::MultiByteToWideChar(CP_UTF8, 0, s, n, w, m);|fail"
    "UTF-16 call at home|platform/AWin.cpp|  ::WideCharToMultiByte(CP_UTF8, 0, w, n, s, m, nullptr, nullptr);|pass"
    "split at a slash character|cli/A.cpp|  const auto at = p.rfind('/');|fail"
    "split at a backslash|ui/win32/A.cpp|  const auto at = p.find_last_of(L'\\\\');|fail"
    "split at separators in a string|cli/A.cpp|  p.find_first_of(\"/\\\\:\");|fail"
    "other characters|cli/A.cpp|  v.find_first_of(\" \\t#;\");|pass"
    "split at home|platform/A.cpp|  const auto at = p.rfind('/');|pass"
    "temporary prefix in the file layer|codec/file/A.cpp|  const char* prefix = \".cfgcodec-\";|fail"
    "temporary prefix at home|platform/A.cpp|  const char* prefix = \".cfgcodec-\";|pass"
  )
  for header in "${headers[@]}"; do
    mkdir -p "$work/src/${header%/*}" && echo '#pragma once' > "$work/src/$header"
  done
  for entry in "${cases[@]}"; do
    read -r -a words <<< "$entry"
    expect=${words[-1]} include=${words[-2]} file=${words[-3]}
    name=${entry%%  *}
    mkdir -p "$work/src/${file%/*}"
    if [[ $include == _WIN32 ]]; then
      printf '// a case\n#ifdef _WIN32\n#endif\n' > "$work/src/$file"
    else
      printf '// a case\n#include %s\n' "$include" > "$work/src/$file"
    fi
    if check_tree "$work/src" > "$work/out"; then got=pass; else got=fail; fi
    rm -f "$work/src/$file"
    count_case "$name" "$expect" "$got"
  done
  local code
  for entry in "${token_cases[@]}"; do
    IFS='|' read -r name file code expect <<< "$entry"
    mkdir -p "$work/src/${file%/*}"
    printf '// a case\nvoid F() {\n%s\n}\n' "$code" > "$work/src/$file"
    if check_tree "$work/src" > "$work/out"; then got=pass; else got=fail; fi
    rm -f "$work/src/$file"
    count_case "$name" "$expect" "$got"
  done
  # The tests tree: Qt in the Qt window's tests only, no test for the system.
  local test_cases=(
    "ui/qt/A.cpp <QTest> pass"
    "app/qt/A.cpp <QTest> pass"
    "cli/A.cpp <QString> fail"
    "ui/A.cpp <QTest> fail"
    "codec/A.cpp _WIN32 fail"
  )
  for entry in "${test_cases[@]}"; do
    read -r file include expect <<< "$entry"
    rm -rf "$work/tests" && mkdir -p "$work/tests/${file%/*}"
    if [[ $include == _WIN32 ]]; then
      printf '// a case\n#if defined(_WIN32)\n#endif\n' > "$work/tests/$file"
    else
      printf '// a case\n#include %s\n' "$include" > "$work/tests/$file"
    fi
    if check_tests "$work/tests" > "$work/out"; then got=pass; else got=fail; fi
    count_case "tests/$file with $include" "$expect" "$got"
  done
  echo "$passed passed, $failed failed"
  ((failed == 0))
}

if [[ ${1-} == --self-test ]]; then
  self_test
else
  [[ -d ${1-} ]] || { echo "usage: check-layers.sh SRC_DIR | --self-test" >&2; exit 2; }
  status=0
  check_tree "$1" || status=1
  if [[ -n ${2-} ]]; then
    check_tests "$2" || status=1
  fi
  ((status == 0)) && echo "layers: every include points down, to a public header or to one beside it"
  exit $status
fi
