#!/bin/sh
# Builds the Windows Installer package from a folder laid out like the zip's
# (its programs, manual pages as text, README.txt, LICENSE.txt), with wixl
# and msibuild from msitools and packaging/windows/cfgcodec.wxs.
#
#   windows-msi.sh FOLDER OUTPUT.msi VERSION
#
# Every file of FOLDER goes into the install folder. With cfgcodec-gui.exe
# among them, the package also makes the Start-menu entry and the "Open
# with" entries, twice: once in HKCU for a per-user install and once in HKLM
# for ALLUSERS=1, each part only installed under its condition; with
# cfgcodecw.exe, Explorer's context-menu entries for .ini and .cfg files the
# same way. The output appears whole or not at all. Needs no Wine.
set -eu

if [ $# -ne 3 ]; then
  echo "usage: windows-msi.sh FOLDER OUTPUT.msi VERSION" >&2
  exit 2
fi
folder=$1
output=$2
version=$3
here=$(cd "$(dirname "$0")" && pwd)
packaging=$(cd "$here/../../packaging/windows" && pwd)
icon=$(cd "$here/../../src/app" && pwd)/MAINICON.ico
manufacturer="cfgcodec developers"

# Windows Installer takes at most major.minor.build, each a number.
case $version in
  *[!0-9.]* | .* | *. | *..* | "")
    echo "windows-msi: $version: not a version of numbers (x.y.z)" >&2
    exit 1 ;;
esac
[ -d "$folder" ] || { echo "windows-msi: $folder: not a folder" >&2; exit 1; }

stage=$(mktemp -d "${TMPDIR:-/tmp}/windows-msi.XXXXXX")
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/files"

files=$stage/Files.wxi
feature=$stage/Feature.wxi
window=
windowless=
n=0
{
  echo '<?xml version="1.0" encoding="utf-8"?>'
  echo '<Include>'
  echo '  <Component Id="Programs" Guid="*" Win64="yes">'
} >"$files"
for f in "$folder"/*; do
  [ -e "$f" ] || continue
  name=$(basename "$f")
  # The names are written into XML and Windows paths: plain ones only.
  case $name in
    *[!A-Za-z0-9._-]* | .*)
      echo "windows-msi: $f: a file name of other characters than letters, digits, '.', '_' and '-'" >&2
      exit 1 ;;
  esac
  if [ ! -f "$f" ] || [ -L "$f" ]; then
    echo "windows-msi: $f: not a regular file" >&2
    exit 1
  fi
  cp "$f" "$stage/files/$name"
  n=$((n + 1))
  keypath=
  [ "$name" = cfgcodec.exe ] && keypath=' KeyPath="yes"'
  [ "$name" = cfgcodec-gui.exe ] && window=$name
  [ "$name" = cfgcodecw.exe ] && windowless=$name
  echo "    <File Id=\"file$n\" Name=\"$name\" Source=\"files/$name\"$keypath/>" >>"$files"
done
echo '  </Component>' >>"$files"
if [ ! -f "$stage/files/cfgcodec.exe" ]; then
  echo "windows-msi: $folder has no cfgcodec.exe" >&2
  exit 1
fi

# scope_component ID ROOT SHORTCUT_FOLDER: the registry entries and the
# shortcut of one scope.
scope_component() {
  program="[INSTALLDIR]$window"
  command="&quot;$program&quot; &quot;%1&quot;"
  folder_attribute=
  [ -n "$3" ] && folder_attribute=" WorkingDirectory=\"$3\""
  cat <<XML
  <Component Id="$1" Guid="*" Win64="yes">
    <RegistryValue Root="$2" Key="Software\\Classes\\cfgcodec.ConfigFile" Type="string" Value="Configuration file" KeyPath="yes"/>
    <RegistryValue Root="$2" Key="Software\\Classes\\cfgcodec.ConfigFile\\DefaultIcon" Type="string" Value="$program,0"/>
    <RegistryValue Root="$2" Key="Software\\Classes\\cfgcodec.ConfigFile\\shell\\open\\command" Type="string" Value="$command"/>
    <RegistryValue Root="$2" Key="Software\\Classes\\.ini\\OpenWithProgids" Name="cfgcodec.ConfigFile" Type="string" Value=""/>
    <RegistryValue Root="$2" Key="Software\\Classes\\.cfg\\OpenWithProgids" Name="cfgcodec.ConfigFile" Type="string" Value=""/>
    <RegistryValue Root="$2" Key="Software\\Classes\\Applications\\$window" Name="FriendlyAppName" Type="string" Value="cfgcodec"/>
    <RegistryValue Root="$2" Key="Software\\Classes\\Applications\\$window\\SupportedTypes" Name=".ini" Type="string" Value=""/>
    <RegistryValue Root="$2" Key="Software\\Classes\\Applications\\$window\\SupportedTypes" Name=".cfg" Type="string" Value=""/>
    <RegistryValue Root="$2" Key="Software\\Classes\\Applications\\$window\\shell\\open\\command" Type="string" Value="$command"/>
    <Shortcut Id="${1}Shortcut" Name="cfgcodec.lnk" Directory="ProgramMenuFolder" Target="$program"$folder_attribute/>
  </Component>
XML
}
# scope_record ID ROOT: where the installation of one scope is, for the
# package's RegistrySearch (cfgcodec.wxs) to find again.
scope_record() {
  cat <<XML
  <Component Id="$1" Guid="*" Win64="yes">
    <RegistryValue Root="$2" Key="Software\\cfgcodec" Name="InstallLocation" Type="string" Value="[INSTALLDIR]" KeyPath="yes"/>
  </Component>
XML
}
scope_record ScopePerUser HKCU >>"$files"
scope_record ScopePerMachine HKLM >>"$files"
if [ -n "$window" ]; then
  # Per user the window starts in its install folder, where its helpers
  # write; for everyone in no folder of the package's choosing, as Program
  # Files is read-only to the users.
  scope_component PerUser HKCU INSTALLDIR >>"$files"
  scope_component PerMachine HKLM "" >>"$files"
fi
# verbs_component ID ROOT: the context-menu entries of .ini and .cfg files
# (the setup's, see NSIS.template.in), each running cfgcodecw.exe on "%1".
verbs_component() {
  printf '  <Component Id="%s" Guid="*" Win64="yes">\n' "$1"
  keypath=' KeyPath="yes"'
  for ext in .ini .cfg; do
    for verb in "edit|Edit settings|edit" "check|Check|check" \
                "encode|Encode a copy|encode --beside-suffix -encoded --refuse-encoded" \
                "decode|Decode a copy|decode --beside-suffix -decoded"; do
      name=${verb%%|*}
      rest=${verb#*|}
      key="Software\\Classes\\SystemFileAssociations\\$ext\\shell\\cfgcodec.$name"
      printf '    <RegistryValue Root="%s" Key="%s" Type="string" Value="%s"%s/>\n' "$2" "$key" "${rest%%|*}" "$keypath"
      printf '    <RegistryValue Root="%s" Key="%s\\command" Type="string" Value="%s"/>\n' "$2" "$key" \
        "&quot;[INSTALLDIR]$windowless&quot; ${rest#*|} &quot;%1&quot;"
      keypath=
    done
  done
  printf '  </Component>\n'
}
if [ -n "$windowless" ]; then
  verbs_component VerbsPerUser HKCU >>"$files"
  verbs_component VerbsPerMachine HKLM >>"$files"
fi
echo '</Include>' >>"$files"
{
  echo '<?xml version="1.0" encoding="utf-8"?>'
  echo '<Include>'
  echo '  <Feature Id="Main" Level="1">'
  echo '    <ComponentRef Id="Programs"/>'
  echo '    <ComponentRef Id="ScopePerUser"/>'
  echo '    <ComponentRef Id="ScopePerMachine"/>'
  if [ -n "$window" ]; then
    echo '    <ComponentRef Id="PerUser"/>'
    echo '    <ComponentRef Id="PerMachine"/>'
  fi
  if [ -n "$windowless" ]; then
    echo '    <ComponentRef Id="VerbsPerUser"/>'
    echo '    <ComponentRef Id="VerbsPerMachine"/>'
  fi
  echo '  </Feature>'
  echo '</Include>'
} >"$feature"

cp "$packaging/cfgcodec.wxs" "$icon" "$stage/"
(cd "$stage" && wixl --arch x64 -D "Version=$version" -D "Manufacturer=$manufacturer" \
   -D Icon=MAINICON.ico -o package.msi cfgcodec.wxs) >"$stage/wixl.log" 2>&1 ||
  { echo "windows-msi: wixl failed:" >&2; cat "$stage/wixl.log" >&2; exit 1; }
# condition COMPONENT CONDITION: the component installs only when it holds.
condition() {
  msibuild "$stage/package.msi" -q "UPDATE \`Component\` SET \`Condition\` = '$2' WHERE \`Component\` = '$1'" ||
    { echo "windows-msi: msibuild could not set the condition of $1" >&2; exit 1; }
}
condition ScopePerUser 'NOT ALLUSERS'
condition ScopePerMachine ALLUSERS
if [ -n "$window" ]; then
  condition PerUser 'NOT ALLUSERS'
  condition PerMachine ALLUSERS
fi
if [ -n "$windowless" ]; then
  condition VerbsPerUser 'NOT ALLUSERS'
  condition VerbsPerMachine ALLUSERS
fi

# wixl places the older version's removal after InstallFinalize as soon as
# custom actions carry sequence numbers; it belongs right after
# InstallValidate, so that an upgrade removes the old files before it
# writes the new ones.
msibuild "$stage/package.msi" -q "UPDATE \`InstallExecuteSequence\` SET \`Sequence\` = 1401 WHERE \`Action\` = 'RemoveExistingProducts'" ||
  { echo "windows-msi: msibuild could not place RemoveExistingProducts" >&2; exit 1; }

mkdir -p "$(dirname "$output")"
cp "$stage/package.msi" "$output.part"
mv -f "$output.part" "$output"
echo "windows-msi: $output"
