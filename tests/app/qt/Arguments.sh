#!/bin/bash
# The window program's command line, run for real on Qt's offscreen platform
# with no display: Qt is given the program's name alone, so its options among
# the arguments do nothing, and one argument, after an optional "--", opens in
# its panel whatever it starts with. The reporting style, loaded from the
# environment as Qt documents, writes what Qt was given and the path fields
# once the window shows and then closes it, so every run ends by itself.
# First the folder another user could plant in a folder root lists with *:
# an empty file -platformpluginpath beside a folder -platformpluginpathz
# holding a plugin library that leaves a marker when it runs.
# Usage: Arguments.sh <cfgcodec-gui> <plugin folder holding styles/> <planted plugin library>
set -euo pipefail

gui=$1 plugins=$2 planted_library=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/cfgcodec-arguments-XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$work/app" "$work/given" "$work/planted" "$work/planted/-platformpluginpathz"
cp "$gui" "$work/app/cfgcodec-gui"
program=$work/app/cfgcodec-gui
printf '[Board]\r\nName=Default\r\n' >"$work/app/MBBIOSConfig.ini"
printf '[Board]\r\nName=Dashed\r\n' >"$work/given/-style"
: >"$work/planted/-platformpluginpath"
cp "$planted_library" "$work/planted/-platformpluginpathz/"

# run FOLDER [ARGUMENT...]: the program in FOLDER with those arguments and any
# extra environment in the array extra; it must end by itself with 0 and
# leave its report in $report.
extra=()
run() {
  local folder=$1 code=0
  shift
  rm -f "$work/report" "$work/marker"
  (cd "$folder" &&
    exec env -u DISPLAY -u WAYLAND_DISPLAY -u CFGCODEC_KEY -u QT_QPA_PLATFORM_PLUGIN_PATH \
      QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH="$plugins" QT_STYLE_OVERRIDE=cfgcodec-report \
      CFGCODEC_WINDOW_REPORT="$work/report" CFGCODEC_PLUGIN_MARKER="$work/marker" "${extra[@]}" \
      timeout 60 "$program" "$@") 2>"$work/gui.log" || code=$?
  [[ $code == 0 ]] || fail "exit code $code with arguments [$*]: $(cat "$work/gui.log")"
  [[ -s $work/report ]] || fail "no report of the window with arguments [$*]: $(cat "$work/gui.log")"
  report=$(cat "$work/report")
}

# expect_fields ARGUMENTS ENCODER DECODER: the report of the last run.
expect_fields() {
  local expected
  expected=$(printf 'arguments: %s\nplatform: offscreen\nEdit1: %s\nEdit2: %s' "$program" "$2" "$3")
  [[ $report == "$expected" ]] || fail "with arguments [$1] the window reported:
$report
instead of:
$expected"
}

default=$work/app/MBBIOSConfig.ini passed=0

# --- the planted folder, listed with * -------------------------------------
cd "$work/planted"
run . *
[[ ! -e $work/marker ]] || fail "the library planted in -platformpluginpathz/ ran"
expect_fields "*" "$default" ""
passed=$((passed + 1))
# The same library does run when the environment's owner points Qt at it, so
# the check above could see it run.
extra=(QT_QPA_PLATFORM_PLUGIN_PATH="$work/planted/-platformpluginpathz")
run .
[[ -e $work/marker ]] || fail "the planted library does not leave its marker even when Qt is told to load it"
extra=()
passed=$((passed + 1))

# --- names and options, from the folder holding the file -style ------------
# Each line: the arguments, the encoder field, the decoder field.
cases=(
  "-style|$work/given/-style|"
  "-- -style|$work/given/-style|"
  "-style Fusion|$default|"
  "-platform xcb a.ini|$default|"
  "--|$default|"
)
cd "$work/given"
for entry in "${cases[@]}"; do
  IFS='|' read -r words encoder decoder <<<"$entry"
  read -r -a arguments <<<"$words"
  run . "${arguments[@]}"
  expect_fields "$words" "$encoder" "$decoder"
  passed=$((passed + 1))
done

echo "arguments: $passed passed, 0 failed"
