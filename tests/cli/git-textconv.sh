#!/usr/bin/env bash
# git shows encoded files as their text: a scratch repository set up exactly
# as docs/git.md says (a .gitattributes line and diff.cfgcodec.textconv set to
# "cfgcodec show --textconv --"), with one encoded and one plain file under the same
# attribute, and encoded files whose names look like options (git hands the
# textconv a changed file's own name). A change made with `cfgcodec set` must
# show in `git diff` as the changed line, for every file, and nothing about
# binary files. A damaged encoded file committed in the history shows in
# `git log -p` as one line saying so, and the log goes on past it.
#
#   git-textconv.sh BIN_DIR     (the folder holding cfgcodec)
set -euo pipefail

bin_dir=$(cd "$1" && pwd)
command -v git >/dev/null || { echo "git is not installed" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

# The user's and the machine's git settings stay out of it.
export HOME=$scratch GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null
export PATH="$bin_dir:$PATH"
unset CFGCODEC_KEY

git init -q repo
cd repo
git config user.name test
git config user.email test@example.invalid
printf '*.cfg diff=cfgcodec\n' > .gitattributes
git config diff.cfgcodec.textconv "cfgcodec show --textconv --"

printf '[Network]\nTimeout=5\nName=board\n' > plain.tmp
cfgcodec encode -o device.cfg plain.tmp
printf '[Notes]\nOwner=lab\n' > notes.cfg   # plain, yet under the same attribute
dashed_names=(-x.cfg --help.cfg --key.cfg -.cfg)
for name in "${dashed_names[@]}"; do
  printf '[Board]\nName=%s\n' "$name" | cfgcodec encode -o "./$name" -
done
rm plain.tmp
git add -- .gitattributes device.cfg notes.cfg "${dashed_names[@]}"
git commit -q -m start

cfgcodec set device.cfg Network Timeout 30
cfgcodec set notes.cfg Notes Owner desk
for name in "${dashed_names[@]}"; do cfgcodec set -- "./$name" Board Name "$name-changed"; done
[ "$(head -c 2 device.cfg | od -An -tx1 | tr -d ' ')" = 8ac3 ] || { echo "device.cfg is no longer encoded" >&2; exit 1; }

diff=$(git diff)
fail=0
expect() {
  grep -qxF -- "$1" <<<"$diff" || { echo "git diff lacks the line: $1" >&2; fail=1; }
}
expect '-Timeout=5'
expect '+Timeout=30'
expect '-Owner=lab'
expect '+Owner=desk'
for name in "${dashed_names[@]}"; do
  expect "-Name=$name"
  expect "+Name=$name-changed"
done
if grep -q 'Binary files' <<<"$diff"; then
  echo "git diff still calls a file binary" >&2
  fail=1
fi
# Without the textconv git compares the scrambled bytes: the set-up is what
# makes the change readable.
git config --unset diff.cfgcodec.textconv
if grep -qxF -- '+Timeout=30' <<<"$(git diff -- device.cfg)"; then
  echo "the change of device.cfg shows even without the textconv; the test proves nothing" >&2
  fail=1
fi
if [ $fail != 0 ]; then
  printf '%s\n' "--- git diff was:" "$diff" >&2
  exit 1
fi

# History with a damaged file: a commit that stored device.cfg damaged, and
# one after it that mended it. The log shows both, and every commit before.
git config diff.cfgcodec.textconv "cfgcodec show --textconv --"
git commit -q -a -m changed
cp device.cfg good.tmp
printf 'x' >> device.cfg
git commit -q -a -m damaged
mv good.tmp device.cfg
git commit -q -a -m mended
status=0
log=$(git log -p) || status=$?
[ "$status" = 0 ] || { echo "git log -p ended with $status" >&2; fail=1; }
for subject in start changed damaged mended; do
  grep -qx "    $subject" <<<"$log" || { echo "git log -p lacks the commit $subject" >&2; fail=1; }
done
grep -qxF '+cfgcodec: damaged encoded file (checksum mismatch); its text is not shown' <<<"$log" ||
  { echo "git log -p does not say that device.cfg was damaged" >&2; fail=1; }
if [ $fail != 0 ]; then
  printf '%s\n' "--- git log -p was:" "$log" >&2
  exit 1
fi
echo "git diff shows the decoded change of device.cfg, of files named like options and the plain change of notes.cfg; git log -p goes past a damaged version"
