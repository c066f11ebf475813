#!/usr/bin/env bash
# The pre-commit hooks of .pre-commit-hooks.yaml, run by Debian's pre-commit
# (try-repo, under a private PRE_COMMIT_HOME) on a scratch repository, with
# the cfgcodec under test first on PATH: cfgcodec-check passes sound files and
# fails on a plain or a damaged one; cfgcodec-no-plain fails on the plain one
# only. Files whose names look like options are checked as files.
#
#   pre-commit-hooks.sh CFGCODEC PROJECT_DIR
set -uo pipefail

cfgcodec=$(realpath "$1")
project=$(realpath "$2")
command -v pre-commit >/dev/null || { echo "pre-commit-hooks: pre-commit is missing (make deps installs it)" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/cfgcodec-pre-commit.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/repo"
ln -s "$cfgcodec" "$work/bin/cfgcodec"
export PATH=$work/bin:$PATH PRE_COMMIT_HOME=$work/home HOME=$work
export GIT_CONFIG_NOSYSTEM=1 GIT_AUTHOR_NAME=t GIT_AUTHOR_EMAIL=t@example.org \
       GIT_COMMITTER_NAME=t GIT_COMMITTER_EMAIL=t@example.org
# try-repo takes the hooks from a repository: the project's hooks file in a
# repository of its own, so the test needs no clone of the project.
hooks=$work/hooks
mkdir "$hooks" && cp "$project/.pre-commit-hooks.yaml" "$hooks/" &&
  git -C "$hooks" init -q && git -C "$hooks" add .pre-commit-hooks.yaml && git -C "$hooks" commit -qm hooks || exit 1

cd "$work/repo" && git init -q || exit 1
printf '[S]\nk=1\n' > plain.ini
"$cfgcodec" encode -o a.cfg plain.ini && "$cfgcodec" encode -o 'b c.cfg' plain.ini || exit 1
git add a.cfg 'b c.cfg' || exit 1

fail=0
# expect STATUS HOOK FILE...: the hook's run on FILEs ends with STATUS.
expect() {
  local want=$1 hook=$2 got
  shift 2
  pre-commit try-repo "$hooks" "$hook" --files "$@" > "$work/log" 2>&1
  got=$?
  if [ "$got" != "$want" ]; then
    echo "FAIL: $hook on $* ended with $got, expected $want:" >&2
    cat "$work/log" >&2
    fail=1
  fi
}

expect 0 cfgcodec-check a.cfg 'b c.cfg'
expect 0 cfgcodec-no-plain a.cfg 'b c.cfg'
cp plain.ini plain.cfg && git add plain.cfg
expect 1 cfgcodec-check a.cfg plain.cfg 'b c.cfg'
expect 1 cfgcodec-no-plain a.cfg plain.cfg 'b c.cfg'
grep -q 'plain.cfg: not encoded' "$work/log" || { echo "FAIL: cfgcodec-no-plain does not name plain.cfg" >&2; fail=1; }
git rm -q --cached plain.cfg && rm plain.cfg
# A damaged encoded file: check fails, no-plain leaves it to check.
cp a.cfg damaged.cfg && printf 'x' >> damaged.cfg && git add damaged.cfg
expect 1 cfgcodec-check a.cfg damaged.cfg
expect 0 cfgcodec-no-plain a.cfg damaged.cfg
git rm -q --cached damaged.cfg && rm damaged.cfg
# Names that read like options reach the hooks as pre-commit gives them
# (without the ./), and are only ever file names.
cp a.cfg ./-x.cfg && cp a.cfg ./--help.cfg && cp a.cfg ./-.cfg && cp plain.ini ./--key.cfg &&
  git add -- -x.cfg --help.cfg -.cfg --key.cfg || exit 1
expect 0 cfgcodec-check ./-x.cfg ./--help.cfg ./-.cfg
expect 1 cfgcodec-no-plain ./-x.cfg ./--help.cfg ./-.cfg ./--key.cfg
grep -qx -- '--key.cfg: not encoded' "$work/log" || { echo "FAIL: cfgcodec-no-plain does not name --key.cfg" >&2; fail=1; }
[ $fail = 0 ] && echo "pre-commit hooks: all cases passed"
exit $fail
