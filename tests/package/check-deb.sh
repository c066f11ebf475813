#!/usr/bin/env bash
# Checks the Debian package without installing it: its control fields, that
# it holds every file a user expects at the path Debian expects with the
# modes Debian expects, that its cfgcodec runs from an unpacked copy and
# tells the project's version, that what the desktop entry names is in it, and
# lintian's verdict (any E: line fails). Nothing on the machine changes.
#
#   check-deb.sh PACKAGE.deb VERSION
set -uo pipefail

if (($# != 2)); then
  echo "usage: check-deb.sh PACKAGE.deb VERSION" >&2
  exit 2
fi
deb=$1 version=$2
[[ -f $deb ]] || { echo "check-deb: $deb: no such file" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/cfgcodec-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT

passed=0 failed=0
# check NAME COMMAND...: runs COMMAND, counts and reports its verdict.
check() {
  local name=$1
  shift
  if "$@" >"$work/out" 2>&1; then
    passed=$((passed + 1))
    echo "ok: $name"
  else
    failed=$((failed + 1))
    echo "FAIL: $name"
    sed 's/^/  /' "$work/out"
  fi
}

# field NAME EXPECTED-PATTERN: the control field NAME matches the pattern.
field() {
  local value
  value=$(dpkg-deb -f "$deb" "$1") || return 1
  [[ $value =~ $2 ]] || { echo "$1: $value (expected to match $2)"; return 1; }
}
check "package name" field Package '^cfgcodec$'
check "version $version" field Version "^${version//./\\.}$"
check "section utils" field Section '^utils$'
check "maintainer" field Maintainer '^[^<]+ <[^@>]+@[^>]+>$'
# Filled in by dpkg-shlibdeps from the programs' own needs.
check "dependencies on the C library and Qt" field Depends 'libc6 \(.*libqt6widgets6'

# The listing as "mode owner path" lines.
dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' >"$work/listing" || {
  echo "check-deb: dpkg-deb -c $deb failed" >&2
  exit 1
}

# entry MODE PATH: PATH is in the package, owned by root, with MODE.
entry() {
  grep -qxF -- "$1 root/root ./$2" "$work/listing" || {
    echo "expected: $1 root/root ./$2; found:"
    awk -v path="./$2" '$3 == path { print "  " $0; found = 1 } END { exit !found }' "$work/listing" ||
      echo "  (not in the package)"
    return 1
  }
}
# Every entry of the package, folders included, with the mode Debian expects;
# folder and file modes must not follow the builder's umask.
# path in the package                              mode
expected=(
  usr/                                             drwxr-xr-x
  usr/bin/                                         drwxr-xr-x
  usr/bin/cfgcodec                                 -rwxr-xr-x
  usr/bin/cfgcodec-gui                             -rwxr-xr-x
  usr/share/                                       drwxr-xr-x
  usr/share/man/                                   drwxr-xr-x
  usr/share/man/man1/                              drwxr-xr-x
  usr/share/man/man1/cfgcodec.1.gz                 -rw-r--r--
  usr/share/man/man1/cfgcodec-gui.1.gz             -rw-r--r--
  usr/share/applications/                          drwxr-xr-x
  usr/share/applications/cfgcodec-gui.desktop      -rw-r--r--
  usr/share/pixmaps/                               drwxr-xr-x
  usr/share/mime/                                  drwxr-xr-x
  usr/share/mime/packages/                         drwxr-xr-x
  usr/share/mime/packages/cfgcodec-gui.xml         -rw-r--r--
  usr/share/pixmaps/cfgcodec-gui.png               -rw-r--r--
  usr/share/bash-completion/                       drwxr-xr-x
  usr/share/bash-completion/completions/           drwxr-xr-x
  usr/share/bash-completion/completions/cfgcodec   -rw-r--r--
  usr/share/doc/                                   drwxr-xr-x
  usr/share/doc/cfgcodec/                          drwxr-xr-x
  usr/share/doc/cfgcodec/copyright                 -rw-r--r--
  usr/share/doc/cfgcodec/changelog.gz              -rw-r--r--
)
for ((i = 0; i < ${#expected[@]}; i += 2)); do
  check "${expected[i]}" entry "${expected[i + 1]}" "${expected[i]}"
done
# Anything the table does not name would escape the mode checks above.
only_expected() {
  local i
  for ((i = 0; i < ${#expected[@]}; i += 2)); do
    printf './%s\n' "${expected[i]}"
  done >"$work/expected-paths"
  ! awk '{ print $3 }' "$work/listing" | grep -vxF -f "$work/expected-paths"
}
check "nothing in the package beyond the paths above" only_expected
# Folders a later change adds must be 0755 too, before anyone lists them.
folders() {
  ! grep -E '^d' "$work/listing" | grep -v '^drwxr-xr-x root/root '
}
check "every folder is root's, mode 755" folders

if ! dpkg -x "$deb" "$work/root"; then
  echo "check-deb: dpkg -x $deb failed" >&2
  exit 1
fi
root=$work/root
version_line() {
  local line
  line=$("$root/usr/bin/cfgcodec" --version) || return 1
  [[ $line == "cfgcodec $version" ]] || { echo "printed: $line"; return 1; }
}
check "usr/bin/cfgcodec --version prints cfgcodec $version" version_line
# A round trip through the unpacked program, so a stripped or mislinked
# binary that still prints its version is caught too.
round_trip() {
  printf '[Main]\nName=value\n' >"$work/plain.ini"
  "$root/usr/bin/cfgcodec" encode --no-sync -o "$work/encoded.cfg" "$work/plain.ini" &&
    "$root/usr/bin/cfgcodec" decode --no-sync -o "$work/back.ini" "$work/encoded.cfg" &&
    cmp "$work/plain.ini" "$work/back.ini"
}
check "usr/bin/cfgcodec encodes and decodes" round_trip
gzipped() {
  local file
  for file in "$root"/usr/share/man/man1/*.gz "$root/usr/share/doc/cfgcodec/changelog.gz"; do
    gzip -t "$file" || return 1
  done
}
check "manual pages and changelog are sound gzip files" gzipped
changelog_version() {
  local first
  first=$(zcat "$root/usr/share/doc/cfgcodec/changelog.gz" | head -n 1)
  [[ $first == "cfgcodec ($version) "* ]] || { echo "first line: $first"; return 1; }
}
check "changelog's newest entry is $version" changelog_version
desktop_names() {
  local desktop=$root/usr/share/applications/cfgcodec-gui.desktop exec icon
  exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  [[ -x $root/usr/bin/$exec ]] || { echo "Exec=$exec is not in usr/bin"; return 1; }
  [[ -f $root/usr/share/pixmaps/$icon.png ]] || { echo "Icon=$icon is not in usr/share/pixmaps"; return 1; }
}
check "the desktop entry's program and icon are in the package" desktop_names
desktop_types() {
  local types type
  types=$(sed -n 's/^MimeType=//p' "$root/usr/share/applications/cfgcodec-gui.desktop")
  [[ -n $types ]] || { echo "the desktop entry names no MIME type"; return 1; }
  for type in ${types//;/ }; do
    grep -qF "<mime-type type=\"$type\">" "$root/usr/share/mime/packages/cfgcodec-gui.xml" ||
      { echo "MimeType $type is not described in usr/share/mime/packages/cfgcodec-gui.xml"; return 1; }
  done
}
check "the desktop entry's MIME types are described in the package" desktop_types

if command -v lintian >/dev/null; then
  # lintian warns once that it runs as root; that line is not about the package.
  # It leaves databases of its own in its temporary folder: one inside ours.
  mkdir "$work/lintian-temp" && TMPDIR=$work/lintian-temp lintian "$deb" >"$work/lintian" 2>&1
  grep -v 'running with root privileges is not recommended' "$work/lintian" | sed 's/^/lintian: /'
  no_errors() { ! grep -E '^E: ' "$work/lintian"; }
  check "lintian reports no error" no_errors
else
  failed=$((failed + 1))
  echo "FAIL: lintian is missing (Debian package lintian; make deps installs it)"
fi

echo "check-deb: $passed passed, $failed failed"
((failed == 0))
