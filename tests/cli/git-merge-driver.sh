#!/usr/bin/env bash
# The merge driver, set up as docs/git.md says, in a scratch repository: two
# branches that change different keys of an encoded file merge cleanly into
# an encoded file holding both changes; the same key changed on both gives a
# conflict that `cfgcodec show` displays with markers; files whose names look
# like options merge cleanly too. Then the driver run
# directly: marker labels, a plain version staying plain, a damaged version
# refused with nothing written, and the private copies git merge-file works
# on (0600, none left behind, seen through a git stand-in on the PATH).
#
#   git-merge-driver.sh BIN_DIR     (the folder holding cfgcodec)
set -euo pipefail

bin_dir=$(cd "$1" && pwd)
real_git=$(command -v git) || { echo "git is not installed" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

# The user's and the machine's git settings stay out of it.
export HOME=$scratch GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null
export PATH="$bin_dir:$PATH"
export TMPDIR=$scratch/tmp
mkdir "$TMPDIR"
unset CFGCODEC_KEY

fail=0
problem() { echo "$*" >&2; fail=1; }
encoded() { [ "$(head -c 2 "$1" | od -An -tx1 | tr -d ' ')" = 8ac3 ]; }

git init -q -b main repo
cd repo
git config user.name test
git config user.email test@example.invalid
printf '*.cfg merge=cfgcodec diff=cfgcodec\n' > .gitattributes
git config diff.cfgcodec.textconv "cfgcodec show --"
git config merge.cfgcodec.name "cfgcodec: merge the decoded texts"
git config merge.cfgcodec.driver "cfgcodec merge-driver -- %O %A %B %L %P"

printf '[Network]\nTimeout=5\nRetries=3\n\n[Log]\nLevel=info\n' | cfgcodec encode -o device.cfg -
git add .gitattributes device.cfg
git commit -q -m start

# Different keys on each side: a clean merge holding both.
git checkout -q -b timeout
cfgcodec set device.cfg Network Timeout 30
git commit -q -am timeout
git checkout -q main
cfgcodec set device.cfg Log Level debug
git commit -q -am level
if ! git merge -q --no-edit timeout >merge.out 2>&1; then
  problem "git merge of different keys failed:"; cat merge.out >&2
fi
encoded device.cfg || problem "the merged device.cfg is not encoded"
[ "$(cfgcodec get device.cfg Network Timeout)" = 30 ] || problem "the merge lost Timeout=30"
[ "$(cfgcodec get device.cfg Log Level)" = debug ] || problem "the merge lost Level=debug"

# The same key on both sides: a conflict, markers in the encoded file.
git checkout -q -b retries-5
cfgcodec set device.cfg Network Retries 5
git commit -q -am five
git checkout -q main
cfgcodec set device.cfg Network Retries 7
git commit -q -am seven
if git merge -q --no-edit retries-5 >merge.out 2>&1; then
  problem "git merge of the same key changed on both sides did not report a conflict"
fi
grep -q 'CONFLICT' merge.out || problem "git did not name the conflict: $(cat merge.out)"
encoded device.cfg || problem "the conflicted device.cfg is not encoded"
shown=$(cfgcodec show device.cfg)
for line in 'Retries=7' '=======' 'Retries=5' 'Timeout=30'; do
  grep -qxF -- "$line" <<<"$shown" || problem "show of the conflict lacks the line: $line"
done
grep -q '^<<<<<<< ' <<<"$shown" && grep -q '^>>>>>>> ' <<<"$shown" || problem "show of the conflict lacks markers"
[ "$(grep -c '^<<<<<<< ' <<<"$shown")" = 1 ] || problem "one conflict expected"
git merge --abort
cd "$scratch"

# git hands the driver the merged file's path as %P, and a path may read like
# an option: each of these files changed on different lines on both sides
# merges cleanly, with the driver line docs/git.md gives and with the one it
# gave before, which has no "--" and is still in repositories set up by it.
dashed_names=(-x.cfg --help.cfg --key.cfg -.cfg)
for driver in "cfgcodec merge-driver -- %O %A %B %L %P" "cfgcodec merge-driver %O %A %B %L %P"; do
  repo=$(mktemp -d "$scratch/dashed.XXXXXX")
  cd "$repo"
  git init -q -b main
  git config user.name test
  git config user.email test@example.invalid
  printf '*.cfg merge=cfgcodec diff=cfgcodec\n' > .gitattributes
  git config merge.cfgcodec.driver "$driver"
  for name in "${dashed_names[@]}"; do
    printf '[Network]\nTimeout=5\nRetries=3\n\n[Log]\nLevel=info\n' | cfgcodec encode -o "./$name" -
  done
  git add -- .gitattributes "${dashed_names[@]}"
  git commit -q -m start
  git checkout -q -b timeout
  for name in "${dashed_names[@]}"; do cfgcodec set "./$name" Network Timeout 30; done
  git commit -q -am timeout
  git checkout -q main
  for name in "${dashed_names[@]}"; do cfgcodec set "./$name" Log Level debug; done
  git commit -q -am level
  if ! git merge -q --no-edit timeout >merge.out 2>&1; then
    problem "git merge with the driver '$driver' failed on names like options:"; cat merge.out >&2
  fi
  for name in "${dashed_names[@]}"; do
    encoded "./$name" || problem "$driver: the merged $name is not encoded"
    [ "$(cfgcodec get "./$name" Network Timeout)" = 30 ] || problem "$driver: the merge of $name lost Timeout=30"
    [ "$(cfgcodec get "./$name" Log Level)" = debug ] || problem "$driver: the merge of $name lost Level=debug"
  done
  cd "$scratch"
done

# The driver run directly. A git stand-in records the mode of the files it is
# handed (the three after the options) and runs the real git.
mkdir stand-in
cat > stand-in/git <<STANDIN
#!/usr/bin/env bash
for file in "\${@: -3}"; do stat -c '%a %n' "\$file" >> "$scratch/modes"; done
exec "$real_git" "\$@"
STANDIN
chmod +x stand-in/git
export PATH="$scratch/stand-in:$PATH"

printf '[A]\nk=base\nother=1\n' > base.ini
printf '[A]\nk=ours\nother=1\n' > ours.ini
printf '[A]\nk=theirs\nother=1\n' > theirs.ini
cfgcodec encode -o base.cfg base.ini
cfgcodec encode -o theirs.cfg theirs.ini

# Labels on the markers, a plain current version written back plain.
cp ours.ini current.ini
status=0
cfgcodec merge-driver base.cfg current.ini theirs.cfg 9 A.cfg ours-label base-label theirs-label 2>err.txt || status=$?
[ $status = 1 ] || problem "a conflict gave exit status $status, not 1"
grep -qF 'A.cfg: conflicting changes' err.txt || problem "the conflict message does not name %P: $(cat err.txt)"
encoded current.ini && problem "a plain current version came back encoded"
grep -qxF '<<<<<<<<< ours-label' current.ini || problem "no marker of size 9 labelled ours-label: $(cat current.ini)"
grep -qxF '>>>>>>>>> theirs-label' current.ini || problem "no marker labelled theirs-label"
[ -s modes ] || problem "the git stand-in saw no files"
if grep -v '^600 ' modes; then problem "git merge-file was handed files others may read"; fi
[ -z "$(ls -A "$TMPDIR")" ] || problem "temporary files outlived the merge: $(ls -A "$TMPDIR")"

# A git too old for %S %X %Y passes them on unchanged: no such labels then.
cp ours.ini current.ini
cfgcodec merge-driver base.cfg current.ini theirs.cfg 7 A.cfg %S %X %Y 2>/dev/null || true
grep -q '%S' current.ini && problem "the literal %S became a label"

# A damaged version: exit status 2, the current version untouched, no copies left.
cp ours.ini current.ini
cp base.cfg damaged.cfg
printf 'x' >> damaged.cfg
status=0
cfgcodec merge-driver damaged.cfg current.ini theirs.cfg 2>err.txt || status=$?
[ $status = 2 ] || problem "a damaged base gave exit status $status, not 2"
grep -qF 'damaged.cfg' err.txt || problem "the message does not name the damaged file: $(cat err.txt)"
cmp -s ours.ini current.ini || problem "a refused merge changed the current version"
[ -z "$(ls -A "$TMPDIR")" ] || problem "temporary files outlived a refused merge"

# Arguments that fit no form are a usage error.
for extra in "7 A.cfg S X Y Z" "A.cfg S"; do
  status=0
  # shellcheck disable=SC2086 # the words are the table's
  cfgcodec merge-driver base.cfg current.ini theirs.cfg $extra 2>/dev/null || status=$?
  [ $status = 2 ] || problem "merge-driver with '$extra' after %O %A %B gave status $status, not 2"
done

[ $fail = 0 ] || exit 1
echo "clean merge keeps both changes encoded; a conflict shows with markers; labels, forms and private copies hold"
