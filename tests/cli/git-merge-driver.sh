#!/usr/bin/env bash
# The merge driver, set up as docs/git.md says, in a scratch repository: two
# branches that change different keys of an encoded file merge cleanly into
# an encoded file holding both changes, also where a line merge would
# conflict (the next line, two new keys in one section), by merge, rebase and
# cherry-pick; the same key changed on both gives a conflict that `cfgcodec
# show` displays with markers; files whose names look like options merge
# cleanly too; merge.conflictStyle diff3 keeps the base, also from an
# included file. Then the driver run directly, with a git on the PATH that
# must be asked nothing but merge.conflictStyle: marker labels, a plain
# version staying plain, a damaged version refused with nothing written,
# texts with no section merged as `git merge-file` merges them, nothing left
# in TMPDIR; and without git, the repository's style read from its file.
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
grep -q '^||||||| ' <<<"$shown" && problem "the base shown without merge.conflictStyle diff3"
git merge --abort
# merge.conflictStyle diff3, in the repository, given to git -c or in a file
# the repository's configuration includes (as git reads it, which the driver
# asks), keeps the base.
printf '[merge]\n\tconflictStyle = diff3\n' > .git/style.gitconfig
for how in config parameter include includeIf; do
  case $how in
    config) git config merge.conflictStyle diff3 ;;
    include) git config include.path style.gitconfig ;;
    includeIf) git config 'includeIf.onbranch:main.path' style.gitconfig ;;
  esac
  if [ $how = parameter ]; then
    git -c merge.conflictStyle=diff3 merge -q --no-edit retries-5 >merge.out 2>&1 && problem "diff3: no conflict"
  else
    git merge -q --no-edit retries-5 >merge.out 2>&1 && problem "diff3 ($how): no conflict"
  fi
  case $how in
    config) git config --unset merge.conflictStyle ;;
    include) git config --unset include.path ;;
    includeIf) git config --unset 'includeIf.onbranch:main.path' ;;
  esac
  shown=$(cfgcodec show device.cfg)
  grep -q '^||||||| base' <<<"$shown" && grep -qxF 'Retries=3' <<<"$shown" ||
    problem "merge.conflictStyle diff3 ($how) did not keep the base: $shown"
  git merge --abort
done

# Where a line merge conflicts, a merge by setting does not: each row's two
# sides, on branches from one start, by merge, rebase and cherry-pick.
git checkout -q -b rows-start "$(git rev-list --max-parents=0 HEAD)"
rows=(
  "Network Timeout 30|Network Retries 5"
  "Network New1 1|Network New2 2"
  "Log A 1|Log B 2"
)
row=0
for entry in "${rows[@]}"; do
  IFS='|' read -r -a sides <<<"$entry"
  read -r -a mine <<<"${sides[0]}"
  read -r -a yours <<<"${sides[1]}"
  for how in merge rebase cherry-pick; do
    row=$((row + 1))
    git checkout -q -b "theirs-$row" rows-start
    cfgcodec set device.cfg "${yours[@]}"
    git commit -q -am "theirs $row"
    git checkout -q -b "ours-$row" rows-start
    cfgcodec set device.cfg "${mine[@]}"
    git commit -q -am "ours $row"
    case $how in
      merge) git merge -q --no-edit "theirs-$row" >merge.out 2>&1 ;;
      rebase) git rebase -q "theirs-$row" >merge.out 2>&1 ;;
      cherry-pick) git cherry-pick "theirs-$row" >merge.out 2>&1 ;;
    esac || { problem "git $how of '$entry' conflicted:"; cat merge.out >&2; git "$how" --abort 2>/dev/null; }
    encoded device.cfg || problem "after git $how of '$entry' device.cfg is not encoded"
    [ "$(cfgcodec get device.cfg "${mine[0]}" "${mine[1]}")" = "${mine[2]}" ] ||
      problem "git $how of '$entry' lost ours"
    [ "$(cfgcodec get device.cfg "${yours[0]}" "${yours[1]}")" = "${yours[2]}" ] ||
      problem "git $how of '$entry' lost theirs"
    [ -z "$(git status --porcelain --untracked-files=no)" ] || problem "git $how of '$entry' left changes"
  done
done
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

# The driver run directly. A git stand-in on the PATH records being run and
# knows no setting: the driver needs no other program and asks it nothing
# but merge.conflictStyle.
mkdir stand-in
cat > stand-in/git <<STANDIN
#!/usr/bin/env bash
echo "\$*" >> "$scratch/git-runs"
exit 1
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
[ -z "$(ls -A "$TMPDIR")" ] || problem "temporary files outlived the merge: $(ls -A "$TMPDIR")"

# A clean merge has nothing to mark: git is not asked its style.
rm -f "$scratch/git-runs"
cp ours.ini current.ini
cfgcodec merge-driver base.cfg current.ini base.cfg 2>/dev/null || problem "a merge with theirs unchanged conflicted"
[ -e "$scratch/git-runs" ] && problem "a clean merge asked git: $(cat "$scratch/git-runs")"

# A git too old for %S %X %Y passes them on unchanged: the sides' names then.
cp ours.ini current.ini
cfgcodec merge-driver base.cfg current.ini theirs.cfg 7 A.cfg %S %X %Y 2>/dev/null || true
grep -q '%S' current.ini && problem "the literal %S became a label"
grep -qxF '<<<<<<< ours' current.ini && grep -qxF '>>>>>>> theirs' current.ini ||
  problem "without labels the markers do not say ours and theirs: $(cat current.ini)"

# A damaged version: exit status 2, the current version untouched, no copies left.
cp ours.ini current.ini
cp base.cfg damaged.cfg
printf 'x' >> damaged.cfg
# git's version files have names of its making: the message names %P and the side.
for side in base ours theirs; do
  cp ours.ini current.ini
  versions=(base.cfg current.ini theirs.cfg)
  case $side in
    base) versions[0]=damaged.cfg ;;
    ours) cp damaged.cfg current.ini; versions[1]=current.ini ;;
    theirs) versions[2]=damaged.cfg ;;
  esac
  cp "${versions[1]}" before-merge
  status=0
  cfgcodec merge-driver "${versions[@]}" 7 conf/device.cfg 2>err.txt || status=$?
  [ $status = 2 ] || problem "a damaged $side gave exit status $status, not 2"
  grep -qxF "cfgcodec: conf/device.cfg: the $side version: checksum mismatch" err.txt ||
    problem "the message does not name %P and the $side version: $(cat err.txt)"
  cmp -s before-merge current.ini || problem "a refused merge changed the current version"
done
[ -z "$(ls -A "$TMPDIR")" ] || problem "temporary files outlived a refused merge"

# Texts with no section are merged line by line as git merge-file merges
# them: the same status, and the same bytes when clean.
lines_case() { printf '%b' "$1" > nb.txt; printf '%b' "$2" > no.txt; printf '%b' "$3" > nt.txt; }
while IFS='|' read -r b o t; do
  lines_case "$b" "$o" "$t"
  want=0; "$real_git" merge-file -p -L ours -L base -L theirs no.txt nb.txt nt.txt > want.txt || want=$?
  got=0; cfgcodec merge-driver nb.txt no.txt nt.txt 2>/dev/null || got=$?
  [ "$got" = "$want" ] || problem "no-section merge of '$b' '$o' '$t': status $got, git merge-file $want"
  [ "$want" != 0 ] || cmp -s want.txt no.txt || problem "no-section merge of '$b' '$o' '$t' differs from git merge-file"
done <<'CASES'
a\nb\nc\nd\n|A\nb\nc\nd\n|a\nb\nc\nD\n
a\nb\n|A\nb\n|a\nB\n
1\n2\n3\n|1\n2\n3\n4\n|0\n1\n2\n3\n
1\n2\n3\n4\n5\n6\n|1\n3\n4\n5\n6\n|1\n2\n3\n4\n6\n
x\r\ny\r\nz\r\n|X\r\ny\r\nz\r\n|x\r\ny\r\nZ\r\n
a\nb\nc|a\nB\nc|a\nb\nc\nd
|a\n|b\n
same\n|one\nsame\n|same\ntwo\n
CASES
others=$(grep -vxF 'config --get merge.conflictStyle' "$scratch/git-runs" || true)
[ -z "$others" ] || problem "the driver ran git for more than merge.conflictStyle: $others"
grep -qxF 'config --get merge.conflictStyle' "$scratch/git-runs" || problem "the driver did not ask git its conflict style"

# Where git cannot be run the driver reads git's files itself: the
# repository's diff3 keeps the base. A git in a relative folder of the PATH
# (the repository's own) is never run.
mkdir -p alone/.git
printf '[merge]\n\tconflictStyle = diff3\n' > alone/.git/config
printf '#!/bin/sh\necho planted >> "%s/planted-runs"\n' "$scratch" > alone/git
chmod +x alone/git
cp ours.ini alone/current.ini
(cd alone && env PATH=".::$bin_dir" "$bin_dir/cfgcodec" merge-driver ../base.cfg current.ini ../theirs.cfg 2>/dev/null) || true
grep -q '^||||||| base' alone/current.ini && grep -qxF 'k=base' alone/current.ini ||
  problem "without git the repository's diff3 did not keep the base: $(cat alone/current.ini)"
[ -e "$scratch/planted-runs" ] && problem "the driver ran a git from a relative folder of the PATH"

# Arguments that fit no form are a usage error.
for extra in "7 A.cfg S X Y Z" "A.cfg S"; do
  status=0
  # shellcheck disable=SC2086 # the words are the table's
  cfgcodec merge-driver base.cfg current.ini theirs.cfg $extra 2>/dev/null || status=$?
  [ $status = 2 ] || problem "merge-driver with '$extra' after %O %A %B gave status $status, not 2"
done

[ $fail = 0 ] || exit 1
echo "clean merges by setting by merge, rebase and cherry-pick; a conflict shows with markers; labels, diff3, forms, damaged sides and no-section texts hold, and git is asked only merge.conflictStyle"
