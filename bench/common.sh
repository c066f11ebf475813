# Sourced by the benchmark scripts (files.sh, many.sh, settings.sh): the build
# folder argument, the tools a script needs, its scratch folder, and the
# interleaved hyperfine rounds with the medians taken over them.

bench_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# The build folder named by $1 (default build), as an absolute path.
bench_build_dir() {
  local build=${1:-build}
  [[ $build = /* ]] || build="$bench_here/../$build"
  printf '%s\n' "$build"
}

# Fails with one line when any of the tools after the script's name is missing.
bench_require() {
  local script=$1 tool
  shift
  for tool in "$@"; do
    if [[ $tool = /* ]]; then
      [[ -x $tool ]] || { echo "$script: $tool is missing" >&2; exit 1; }
    else
      command -v "$tool" >/dev/null || { echo "$script: $tool is missing (make deps installs it)" >&2; exit 1; }
    fi
  done
}

# A fresh folder under $TMPDIR, named after $1, removed on exit; it becomes
# the working folder and its path is in $work.
bench_scratch() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  trap 'rm -rf "$work"' EXIT INT TERM
  cd "$work"
}

# hyperfine runs all runs of one command before the next, so the commands of
# the array `commands` ("name|shell command" each) run in $2 rounds of one
# hyperfine call, $3 runs each, the order rotated every round: the machine's
# drift hits them alike. $4 is hyperfine's --prepare command; the arguments
# after it go to hyperfine as they are. Every run time lands in the file $1,
# one "name<TAB>seconds" a line, and each round's mean kernel (system) time of
# each command in $1.sys, the same way.
bench_interleaved() {
  local tsv=$1 rounds=$2 runs=$3 prepare=$4 n=${#commands[@]} round i
  shift 4
  local args
  for ((round = 0; round < rounds; ++round)); do
    args=()
    for ((i = 0; i < n; ++i)); do
      local entry=${commands[$(((i + round) % n))]}
      args+=(-n "${entry%%|*}" "${entry#*|}")
    done
    hyperfine --style none --runs "$runs" --prepare "$prepare" "$@" --export-json "$tsv-$round.json" \
      "${args[@]}" >/dev/null 2>hyperfine.log || { cat hyperfine.log >&2; exit 1; }
  done
  # hyperfine pretty-prints its JSON, one time a line inside "times": [ ... ].
  awk -v sys="$tsv.sys" '
    /"command":/ { sub(/^[^:]*: *"/, ""); sub(/",? *$/, ""); name = $0 }
    /"system":/ { v = $0; sub(/^[^:]*: */, "", v); sub(/,? *$/, "", v); print name "\t" v >sys }
    /"times": *\[/ { intimes = 1; next }
    intimes && /\]/ { intimes = 0; next }
    intimes { gsub(/[ ,]/, ""); if ($0 != "") print name "\t" $0 }
  ' "$tsv"-*.json >"$tsv"
}

# The mean over the rounds of the kernel time of the command named $2, from
# the file $1.sys that bench_interleaved wrote beside the run times file $1
# (every round has the same number of runs, so this is the mean of all runs).
bench_system_mean() {
  awk -F'\t' -v name="$2" '$1 == name { s += $2; n++ } END { if (n == 0) exit 1; print s / n }' "$1.sys"
}

# The median seconds of the command named $2 in the run times file $1.
bench_median() {
  awk -F'\t' -v name="$2" '$1 == name { print $2 }' "$1" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR == 0) exit 1; print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

bench_ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
