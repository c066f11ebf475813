#!/usr/bin/env bash
# The pre-commit hooks of .pre-commit-hooks.yaml, run by Debian's pre-commit
# (try-repo, under a private PRE_COMMIT_HOME) on a scratch repository, with
# the cfgcodec under test first on PATH: cfgcodec-check passes sound files and
# fails on a plain or a damaged one, or one holding merge conflict markers,
# naming only the files that fail; cfgcodec-no-plain fails on the plain one
# only. Both fail when cfgcodec is missing. Files whose names look like
# options, and one named "-", are checked as files; files that are no
# configuration (.gitattributes) are left out by the hooks' default pattern.
# A repository's own configuration (pre-commit run) gives a key through
# `args` and overrides the pattern.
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
grep -q '"path":"plain.cfg","state":"not-encoded"' "$work/log" || { echo "FAIL: cfgcodec-no-plain does not name plain.cfg" >&2; fail=1; }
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
grep -q -- '"path":"--key.cfg","state":"not-encoded"' "$work/log" ||
  { echo "FAIL: cfgcodec-no-plain does not name --key.cfg" >&2; fail=1; }
git rm -q --cached -- -x.cfg --help.cfg -.cfg --key.cfg && rm -- -x.cfg --help.cfg -.cfg --key.cfg

# Only the files that fail are named: one damaged among many sound ones.
for i in $(seq 1 40); do cp a.cfg "sound$i.cfg"; done
cp a.cfg damaged.cfg && printf 'x' >> damaged.cfg
git add sound*.cfg damaged.cfg || exit 1
expect 1 cfgcodec-check sound*.cfg damaged.cfg
grep -c 'cfg: ' "$work/log" | grep -qx 1 && grep -q '^damaged.cfg: encoded, checksum mismatch$' "$work/log" ||
  { echo "FAIL: cfgcodec-check does not name damaged.cfg alone:" >&2; cat "$work/log" >&2; fail=1; }
git rm -q --cached sound*.cfg damaged.cfg && rm sound*.cfg damaged.cfg

# The default pattern leaves out what is no configuration file.
printf '*.cfg diff=cfgcodec\n' > .gitattributes && git add .gitattributes
expect 0 cfgcodec-check .gitattributes a.cfg
expect 0 cfgcodec-no-plain .gitattributes a.cfg

# A conflict committed inside an encoded file fails cfgcodec-check alone.
printf '[S]\n<<<<<<< ours\nk=1\n=======\nk=2\n>>>>>>> theirs\n' | "$cfgcodec" encode -o merged.cfg - &&
  git add merged.cfg || exit 1
expect 1 cfgcodec-check a.cfg merged.cfg
grep -q '^merged.cfg: encoded, checksum ok, unresolved merge conflict$' "$work/log" ||
  { echo "FAIL: cfgcodec-check does not name the conflict in merged.cfg" >&2; cat "$work/log" >&2; fail=1; }
expect 0 cfgcodec-no-plain a.cfg merged.cfg
git rm -q --cached merged.cfg && rm merged.cfg

# Without cfgcodec on the PATH neither hook passes, plain files or not.
rm "$work/bin/cfgcodec"
expect 1 cfgcodec-check a.cfg
expect 1 cfgcodec-no-plain a.cfg
ln -s "$cfgcodec" "$work/bin/cfgcodec"

# A repository's own configuration: the hooks from their repository at a
# commit, the key through args, and a pattern of its own that matches a
# file named "-", which is then that file and never standard input.
key=0x1234ABCD
printf '[S]\n<<<<<<< ours\nk=1\n=======\nk=2\n>>>>>>> theirs\n' | "$cfgcodec" encode --key $key -o keyed.cfg - &&
  cp plain.ini ./- && git add keyed.cfg -- - || exit 1
cat > .pre-commit-config.yaml <<CONFIG
repos:
  - repo: $hooks
    rev: $(git -C "$hooks" rev-parse HEAD)
    hooks:
      - id: cfgcodec-check
        args: [--key=$key]
        files: ^(keyed\.cfg|a\.cfg)$
      - id: cfgcodec-no-plain
        files: ^(-|a\.cfg)$
CONFIG
# run HOOK FILE...: pre-commit run of one hook on FILEs, its status.
run() {
  local hook=$1
  shift
  pre-commit run "$hook" --files "$@" > "$work/log" 2>&1 < /dev/null
}
run cfgcodec-check a.cfg keyed.cfg; got=$?
[ $got = 1 ] && grep -q '^keyed.cfg: encoded, checksum ok, unresolved merge conflict$' "$work/log" ||
  { echo "FAIL: cfgcodec-check with args [--key=$key] ended with $got:" >&2; cat "$work/log" >&2; fail=1; }
run cfgcodec-no-plain a.cfg -; got=$?
[ $got = 1 ] && grep -q '"path":"./-","state":"not-encoded"' "$work/log" ||
  { echo "FAIL: cfgcodec-no-plain on a file named - ended with $got:" >&2; cat "$work/log" >&2; fail=1; }
[ $fail = 0 ] && echo "pre-commit hooks: all cases passed"
exit $fail
