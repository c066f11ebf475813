#!/usr/bin/env bash
# cfgcodec git-setup in a scratch repository: --check lists what is missing
# (status 1), the setup writes the .gitattributes lines and the settings once
# and never cachetextconv, a second run changes nothing, --global writes the
# user's configuration. Then the repository it set up at work, with files
# whose names read like options (-x.cfg, --help.cfg, --key.cfg, -.cfg):
# git diff shows their decoded change, two branches merge through the
# driver, and format-patch shows no scrambled bytes. A conflict committed
# inside an encoded file is caught by check.
#
#   git-setup.sh BIN_DIR     (the folder holding cfgcodec)
set -uo pipefail

bin_dir=$(cd "$1" && pwd)
command -v git >/dev/null || { echo "git is not installed" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1

# The user's and the machine's git settings stay out of it.
export HOME=$scratch GIT_CONFIG_NOSYSTEM=1
unset GIT_CONFIG_GLOBAL CFGCODEC_KEY XDG_CONFIG_HOME
export PATH="$bin_dir:$PATH"

fail=0
problem() { echo "FAIL: $*" >&2; fail=1; }

git init -q -b main repo && cd repo || exit 1
git config user.name test && git config user.email test@example.invalid

out=$(cfgcodec git-setup --check); status=$?
[ $status = 1 ] || problem "--check on a bare repository ended with $status"
grep -q "^missing: git config diff.cfgcodec.textconv 'cfgcodec show --textconv --'$" <<<"$out" &&
  grep -q '^missing: .gitattributes: \*.cfg diff=cfgcodec merge=cfgcodec$' <<<"$out" ||
  problem "--check does not list what is missing: $out"
[ ! -e .gitattributes ] || problem "--check wrote .gitattributes"

printf '*.txt text\n*.cfg diff=cfgcodec' > .gitattributes   # the old steps, and no line end
cfgcodec git-setup '*.cfg' >/dev/null || problem "git-setup failed"
[ "$(cat .gitattributes)" = "$(printf '*.txt text\n*.cfg diff=cfgcodec\n*.cfg diff=cfgcodec merge=cfgcodec')" ] ||
  problem ".gitattributes is: $(cat .gitattributes)"
for setting in "diff.cfgcodec.textconv=cfgcodec show --textconv --" "diff.cfgcodec.binary=true" \
               "merge.cfgcodec.driver=cfgcodec merge-driver -- %O %A %B %L %P"; do
  [ "$(git config --get "${setting%%=*}")" = "${setting#*=}" ] || problem "${setting%%=*} is not ${setting#*=}"
done
git config --get diff.cfgcodec.cachetextconv >/dev/null && problem "git-setup set cachetextconv"

cp .gitattributes attributes.before && cp .git/config config.before
out=$(cfgcodec git-setup); status=$?
[ $status = 0 ] && [ -z "$out" ] || problem "a second git-setup ended with $status and said: $out"
cmp -s .gitattributes attributes.before && cmp -s .git/config config.before ||
  problem "a second git-setup changed the files"
cfgcodec git-setup --check >/dev/null || problem "--check after the setup ended with $?"
rm attributes.before config.before

# A pattern that would be another attributes line is refused, writing nothing.
cp .gitattributes attributes.before
cfgcodec git-setup $'a.cfg\nb.cfg -diff' 2>/dev/null; status=$?
[ $status = 2 ] && cmp -s .gitattributes attributes.before || problem "a pattern with a line end ended with $status"
rm attributes.before

# The repository at work: a diff, a merge, a patch.
names=(device.cfg -x.cfg --help.cfg --key.cfg -.cfg)
for name in "${names[@]}"; do
  printf '[Network]\nTimeout=5\nRetries=3\n\n[Log]\nLevel=info\n' | cfgcodec encode -o "./$name" -
done
git add -- .gitattributes "${names[@]}" && git commit -q -m start || exit 1
for name in "${names[@]}"; do cfgcodec set -- "./$name" Network Timeout 30; done
diff=$(git diff)
[ "$(grep -cxF -- '+Timeout=30' <<<"$diff")" = ${#names[@]} ] || problem "git diff does not show every change: $diff"
git commit -q -am timeout
git format-patch -1 --stdout > patch.out
grep -q $'\x8a\xc3' patch.out && problem "format-patch shows the scrambled bytes"
grep -qE '^(GIT binary patch|Binary files)' patch.out || problem "format-patch does not treat the files as binary"
rm patch.out
git checkout -q -b level
for name in "${names[@]}"; do cfgcodec set -- "./$name" Log Level debug; done
git commit -q -am level
git checkout -q main
for name in "${names[@]}"; do cfgcodec set -- "./$name" Network Retries 5; done
git commit -q -am retries
git merge -q --no-edit level >merge.out 2>&1 || { problem "the merge failed:"; cat merge.out >&2; }
rm -f merge.out
for name in "${names[@]}"; do
  [ "$(cfgcodec get -- "./$name" Log Level)" = debug ] && [ "$(cfgcodec get -- "./$name" Network Retries)" = 5 ] ||
    problem "the merge of $name lost a change"
done

# A conflict committed inside an encoded file: check names it and fails.
git checkout -q -b other
cfgcodec set device.cfg Network Timeout 45 && git commit -q -am other
git checkout -q main
cfgcodec set device.cfg Network Timeout 60 && git commit -q -am sixty
git merge -q --no-edit other >/dev/null 2>&1 && problem "the same key changed on both sides merged cleanly"
git commit -q -a --no-edit || exit 1
out=$(cfgcodec check device.cfg); status=$?
[ $status = 1 ] && [ "$out" = "device.cfg: encoded, checksum ok, unresolved merge conflict" ] ||
  problem "check of the committed conflict ended with $status: $out"

# --global: the user's configuration, every repository.
cd "$scratch" && git init -q other && cd other || exit 1
cfgcodec git-setup --global >/dev/null || problem "git-setup --global failed"
[ "$(git config --global --get diff.cfgcodec.textconv)" = "cfgcodec show --textconv --" ] ||
  problem "--global did not write the user's configuration"
git config --local --get diff.cfgcodec.textconv >/dev/null && problem "--global wrote the repository's configuration"
grep -qx '\*.cfg diff=cfgcodec merge=cfgcodec' .gitattributes || problem "--global wrote no .gitattributes line"

[ $fail = 0 ] && echo "git-setup: all cases passed"
exit $fail
