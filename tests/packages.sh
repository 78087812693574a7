#!/usr/bin/env bash
# Checks the packages as a user would use them. Run after the release and windows builds and
#   cpack --preset release && cpack --preset windows
# The .deb is installed with dpkg where that is allowed (CI: root on a throwaway machine) and
# unpacked otherwise; the tarball and the .zip are unpacked; the .msi is installed, upgraded and
# removed under Wine, in a prefix of its own. Each installed tolvane runs on the example in a
# fresh directory and must write the example's table; the manual page must render with groff's
# warnings on and none given; the .exe and the .msi must carry the project's version. Each package
# ships the executable the tests ran, byte for byte, and matches the .sha256 beside it; the .msi's
# tables are read back as Windows Installer would read them.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
# TOLVANE_PACKAGES: another folder of packages to check (tests/packages_selftest.sh).
packages=${TOLVANE_PACKAGES:-$source_dir/build/packages}
# The release facts of the Windows build, which made the Windows packages (and the same version
# as the release build's).
for facts in build/release/release-facts.env build/windows/release-facts.env; do
  [ -r "$facts" ] || { echo "FAILED: no $facts: configure the release and windows presets first"; exit 1; }
done
# shellcheck source=/dev/null
source build/windows/release-facts.env
version=$TOLVANE_VERSION
[ "$(source build/release/release-facts.env && echo "$TOLVANE_VERSION")" = "$version" ] ||
  { echo "FAILED: the release and windows builds are of different versions"; exit 1; }
epoch=$TOLVANE_SOURCE_DATE_EPOCH
publisher=$TOLVANE_VENDOR
summary=$TOLVANE_SUMMARY
deb=$packages/tolvane-$version-Linux-x86_64.deb
tarball=$packages/tolvane-$version-Linux-x86_64.tar.gz
zip=$packages/tolvane-$version-Windows-x86_64.zip
msi=$packages/tolvane-$version-Windows-x86_64.msi
# shellcheck source=tests/check_lib.sh
source tests/check_lib.sh

# run_example NAME TOOL EXPECTED [EMULATOR]: runs TOOL on the example in a fresh directory and
# compares the table it writes with EXPECTED.
run_example() {
  local name=$1 tool=$2 expected=$3 emulator=${4:-} dir
  dir=$(mktemp -d "$work/run.XXXX")
  cp "$source_dir/examples/parts.inp" "$dir/"
  if (cd "$dir" && $emulator "$tool" parts.inp >/dev/null) && cmp -s "$expected" "$dir/tolvane.txt"; then
    ok "$name writes the example's table"
  else
    fail "$name on the example"
  fi
}

# check_manual NAME PAGE: the page renders with every groff warning on, and none is given.
check_manual() {
  local warnings
  warnings=$(zcat "$2" | groff -man -ww -z 2>&1)
  if [ -z "$warnings" ] && man -l "$2" 2>&1 | grep -q "^EXIT STATUS"; then
    ok "$1 renders without warnings"
  else
    fail "$1: $warnings"
  fi
}

# ---- every package ----
echo "== checksums"
for package in "$deb" "$tarball" "$zip" "$msi"; do
  (cd "$packages" && sha256sum --quiet -c "$(basename "$package").sha256") && ok "$(basename "$package") matches its .sha256" ||
    fail "$(basename "$package") against its .sha256"
done
# shipped NAME FILE BUILT: the package's executable is the one the tests ran.
shipped() { cmp -s "$2" "$3" && ok "$1 is the tested build's, byte for byte" || fail "$1 is not $3"; }

# ---- the .deb ----
echo "== $deb"
dpkg-deb -I "$deb"
listing=$(dpkg-deb -c "$deb")
echo "$listing"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] && ok "Version is $version" || fail "Version field"
[ "$(dpkg-deb -f "$deb" Section)" = utils ] && ok "Section is utils" || fail "Section field"
dpkg-deb -f "$deb" Depends | grep -q libc6 && ok "dependencies computed" || fail "Depends field"
# Installed-Size as Debian counts it (each file in KiB rounded up, each folder as 1 KiB), the same
# on any file system.
dpkg-deb -x "$deb" "$work/deb-size"
debian_kib=$(find "$work/deb-size" \( -type d -printf 'folder\n' \) -o \( -type f -printf '%s\n' \) |
  awk '$1 == "folder" { kib += 1; next } { kib += int(($1 + 1023) / 1024) } END { print kib }')
[ "$(dpkg-deb -f "$deb" Installed-Size)" = "$debian_kib" ] && ok "Installed-Size is $debian_kib KiB, as Debian counts it" ||
  fail "Installed-Size $(dpkg-deb -f "$deb" Installed-Size), not $debian_kib"
for file in ./usr/bin/tolvane ./usr/share/man/man1/tolvane.1.gz ./usr/share/doc/tolvane/README.md.gz \
  ./usr/share/doc/tolvane/CHANGELOG.md.gz ./usr/share/doc/tolvane/copyright ./usr/share/doc/tolvane/examples/parts.inp; do
  grep -q " $file\$" <<<"$listing" || fail "the .deb lacks $file"
done
if [ "${CI:-}" = true ] && [ "$(id -u)" -eq 0 ]; then
  dpkg -i "$deb"
  root=
else
  root=$work/deb
  dpkg-deb -x "$deb" "$root"
fi
run_example "the .deb's tolvane" "$root/usr/bin/tolvane" "$source_dir/examples/tolvane.txt"
shipped "the .deb's tolvane" "$root/usr/bin/tolvane" "$source_dir/build/release/tolvane"
# Built as Debian builds its own: immediate binding and read-only relocations (full RELRO), a
# position-independent executable, a stack protector and checked libc functions.
dynamic=$(readelf -dW "$root/usr/bin/tolvane" || true)  # a broken executable is failed below, not here
grep -q 'BIND_NOW' <<<"$dynamic" && grep -q 'Flags: NOW PIE' <<<"$dynamic" &&
  readelf -lW "$root/usr/bin/tolvane" | grep -q GNU_RELRO && ok "the .deb's tolvane: full RELRO, BIND_NOW, PIE" ||
  fail "the .deb's tolvane lacks full RELRO, BIND_NOW or PIE"
imports=$(readelf --dyn-syms -W "$root/usr/bin/tolvane" || true)
grep -q ' __stack_chk_fail@' <<<"$imports" && grep -q ' __memcpy_chk@' <<<"$imports" &&
  ok "the .deb's tolvane: a stack protector and checked functions" || fail "the .deb's tolvane: no stack protector or no checked functions"
# lintian: no error or warning but the one that wants a maintainer's address, no hardening tag
# (the overrides hold no-changelog and the fortify false positive, each with its reason).
if command -v lintian >/dev/null; then
  tags=$(lintian -I "$deb" 2>/dev/null | grep -E '^[EWI]: ' | grep -v -E '^E: tolvane: malformed-contact ' || true)
  if ! grep -q -E '^[EW]: |hardening-' <<<"$tags"; then
    ok "lintian: no error or warning but malformed-contact, no hardening tag"
  else
    fail "lintian: $tags"
  fi
else
  fail "lintian is needed to check the .deb (apt-get install lintian)"
fi

# Debian's machine-readable format: its header, and the licence text as in LICENSE.
copyright=$root/usr/share/doc/tolvane/copyright
if head -1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' &&
  grep -q -x -F "Upstream-Contact: $TOLVANE_VENDOR" "$copyright" &&
  grep -q '^License: Expat$' "$copyright" &&
  diff <(tac "$copyright" | sed '/^License: Expat$/q' | tac | tail -n +2 | sed 's/^ //; s/^\.$//') \
    <(sed -n '/^Permission is hereby granted/,$p' LICENSE) >/dev/null; then
  ok "the .deb's copyright file is machine-readable and holds the licence"
else
  fail "the .deb's copyright file"
fi
check_manual "the .deb's manual page" "$root/usr/share/man/man1/tolvane.1.gz"
if [ -z "$root" ]; then dpkg -r tolvane >/dev/null; fi

# ---- the tarball ----
echo "== $tarball"
tar -xzf "$tarball" -C "$work"
unpacked=$work/tolvane-$version-Linux-x86_64
run_example "the tarball's tolvane" "$unpacked/bin/tolvane" "$source_dir/examples/tolvane.txt"
shipped "the tarball's tolvane" "$unpacked/bin/tolvane" "$source_dir/build/release/tolvane"
cmp -s LICENSE "$unpacked/share/doc/tolvane/LICENSE" && ok "the tarball carries LICENSE" || fail "the tarball's LICENSE"
check_manual "the tarball's manual page" "$unpacked/share/man/man1/tolvane.1.gz"

# ---- the .zip ----
echo "== $zip"
unzip -l "$zip"
unzip -q "$zip" -d "$work"
exe=$work/tolvane-$version-Windows-x86_64/tolvane.exe
for file in README.md CHANGELOG.md LICENSE examples/parts.inp; do
  [ -f "$work/tolvane-$version-Windows-x86_64/$file" ] || fail "the .zip lacks $file"
done
# The notices of what tolvane.exe links in statically, each part named with its licence.
notices=$work/tolvane-$version-Windows-x86_64/THIRD-PARTY-NOTICES.txt
if cmp -s cmake/third-party-notices.txt "$notices" && grep -q winpthreads "$notices" &&
  grep -q "GCC RUNTIME LIBRARY EXCEPTION" "$notices" && grep -q "Zope Public License" "$notices"; then
  ok "the .zip carries the third-party notices"
else
  fail "the .zip's THIRD-PARTY-NOTICES.txt"
fi
# check_version_resource NAME EXE: the strings Explorer's Properties show, as UTF-16 in the .exe.
check_version_resource() {
  local resource entry
  resource=$(strings -el "$2" | tr '\n' ' ')
  for entry in "FileVersion $version" "ProductVersion $version" "ProductName tolvane" "FileDescription tolvane"; do
    case $resource in
      *"$entry"*) ok "$1: version resource has $entry" ;;
      *) fail "$1: version resource lacks $entry" ;;
    esac
  done
}
check_version_resource "the .zip's tolvane.exe" "$exe"
shipped "the .zip's tolvane.exe" "$exe" "$source_dir/build/windows/tolvane.exe"
# ASLR with high entropy and NX; the stack protector's and checked functions' runtime inside the
# .exe, which imports system DLLs alone.
pe=$(x86_64-w64-mingw32-objdump -p "$exe" || true)
dlls=$(sed -n 's/^\s*DLL Name: //p' <<<"$pe" | sort | tr '\n' ' ')
grep -q HIGH_ENTROPY_VA <<<"$pe" && grep -q DYNAMIC_BASE <<<"$pe" && grep -q NX_COMPAT <<<"$pe" &&
  ok "the .exe asks for ASLR with high entropy and NX" || fail "the .exe's DllCharacteristics"
[ "$dlls" = "ADVAPI32.dll KERNEL32.dll msvcrt.dll " ] && ok "the .exe imports system DLLs alone: $dlls" || fail "the .exe imports $dlls"
[ "$(strings "$exe" | grep -c 'stack smashing detected')" -gt 0 ] && ok "the .exe has a stack protector" || fail "the .exe has no stack protector"
# The Wine loader, found as the cross build's toolchain file finds it: Debian's 64-bit loader,
# off PATH, else whichever wine64 or wine is on PATH.
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
if [ -x "$wine" ]; then
  export WINEPREFIX=$work/wine WINEDEBUG=-all
  bash tests/wine.sh start "$wine"
  sed 's/$/\r/' examples/tolvane.txt >"$work/tolvane-crlf.txt"
  run_example "the .zip's tolvane.exe under Wine" "$exe" "$work/tolvane-crlf.txt" "$wine"
  # The example table beside the .exe is the one it writes.
  cmp -s "$work/tolvane-crlf.txt" "$work/tolvane-$version-Windows-x86_64/examples/tolvane.txt" &&
    ok "the .zip's example table has the .exe's CR LF line ends" || fail "the .zip's example table"
  bash tests/wine.sh stop "$wine"
else
  fail "Wine ($wine) is needed to run the .zip's tolvane.exe"
fi

# ---- the .msi ----
echo "== $msi"
msi_property() { msiinfo export "$1" Property | tr -d '\r' | awk -F '\t' -v name="$2" '$1 == name { print $2 }'; }
[ "$(msi_property "$msi" ProductVersion)" = "$version" ] && ok "the .msi's ProductVersion is $version" ||
  fail "the .msi's ProductVersion: $(msi_property "$msi" ProductVersion)"
[ "$(msi_property "$msi" Manufacturer)" = "$publisher" ] && ok "the .msi's publisher is the vendor" ||
  fail "the .msi's Manufacturer"
# make_msi FILES VERSION OUTPUT: an .msi of the files in FILES at VERSION, as cpack makes one.
make_msi() {
  cmake -DFILES="$1" -DVERSION="$2" -DPUBLISHER="$publisher" -DSUMMARY="$summary" -DEPOCH="$epoch" \
    -DUPGRADE_CODE="$TOLVANE_UPGRADE_CODE" -DOUTPUT="$3" -P cmake/msi.cmake >/dev/null
}
# msi_table MSI TABLE: the table's rows, without its three header lines.
msi_table() { msiinfo export "$1" "$2" | tr -d '\r' | tail -n +4; }
package_code() { msiinfo suminfo "$1" | sed -n 's/^Revision number (UUID): //p'; }

# Windows Installer wants its GUIDs in braces and upper case, and Wine does not mind either way.
codes=$({
  msi_property "$msi" ProductCode
  msi_property "$msi" UpgradeCode
  package_code "$msi"
  msi_table "$msi" Upgrade | cut -f1
  msi_table "$msi" Component | cut -f2
})
braces_upper='^\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\}$'
if [ "$(wc -l <<<"$codes")" -ge 12 ] && ! grep -q -v -E "$braces_upper" <<<"$codes"; then
  ok "every code in the .msi is in braces and upper-case hex"
else
  fail "codes in the .msi: $(tr '\n' ' ' <<<"$codes")"
fi
# An x64 package that installs into ProgramFiles64Folder: every component 64-bit (Attributes 256).
not_64_bit=$(msi_table "$msi" Component | awk -F '\t' 'int($4 / 256) % 2 == 0 { print $1 }')
[ -z "$not_64_bit" ] && ok "every component of the .msi is 64-bit" || fail "32-bit components: $not_64_bit"
exe_row=$(msi_table "$msi" File | awk -F '\t' '$1 == "tolvane.exe" { print $5 " " $6 }')
[ "$exe_row" = "$version.0 1033" ] && ok "the .msi gives tolvane.exe its version, $version.0, and language" ||
  fail "File.Version and Language of tolvane.exe: '$exe_row'"

# Custom actions that only set a property run impersonated (type 51, not 51 + 0x800, an ICE68
# warning); every file name that is not a short (8.3) one comes with one, SHORT~1.EXT|long
# (ICE03); MsiFileHash holds unversioned files alone (ICE60); Apps & features offers no Modify;
# the folder saved from the command line reaches the execute sequence.
actions=$(msi_table "$msi" CustomAction | awk -F '\t' '{ print $1 " " $2 }' | sort | tr '\n' ';')
[ "$actions" = "RestoreCommandLineInstallDir 51;SaveCommandLineInstallDir 51;SetInstallLocation 51;" ] &&
  ok "the .msi's custom actions are of type 51" || fail "the .msi's custom actions: $actions"
short='[A-Za-z0-9_~-]{1,8}(\.[A-Za-z0-9_-]{1,3})?'
names=$(msi_table "$msi" File | cut -f3)
! grep -q -v -E "^$short(\|.+)?\$" <<<"$names" && grep -q -x -F 'CHANGE~1.MD|CHANGELOG.md' <<<"$names" &&
  ok "every file name in the .msi is a short name or comes with one" || fail "file names in the .msi: $(tr '\n' ' ' <<<"$names")"
versioned_hashed=$(join <(msi_table "$msi" File | awk -F '\t' '$5 != "" { print $1 }' | sort) \
  <(msi_table "$msi" MsiFileHash | cut -f1 | sort))
[ -z "$versioned_hashed" ] && [ "$(msi_table "$msi" MsiFileHash | wc -l)" -ge 5 ] &&
  ok "MsiFileHash holds the unversioned files alone" || fail "MsiFileHash rows of versioned files: $versioned_hashed"
[ "$(msi_property "$msi" ARPNOMODIFY)" = 1 ] && ok "Apps & features offers no Modify" || fail "ARPNOMODIFY"
tr ';' '\n' <<<"$(msi_property "$msi" SecureCustomProperties)" | grep -q -x CMDLINE_INSTALLDIR &&
  ok "CMDLINE_INSTALLDIR is a secure property" || fail "SecureCustomProperties: $(msi_property "$msi" SecureCustomProperties)"

# Made again from the files it holds: the same bytes. One byte more in one file: another
# PackageCode, the same ProductCode. Another version: another ProductCode, the same UpgradeCode.
files=$work/tolvane-$version-Windows-x86_64
make_msi "$files" "$version" "$work/again.msi"
cmp -s "$msi" "$work/again.msi" && ok "the .msi made again from its files is the same, byte for byte" ||
  fail "the .msi made again differs (PackageCode $(package_code "$msi"), then $(package_code "$work/again.msi"))"
cp -r "$files" "$work/changed"
printf '.' >>"$work/changed/README.md"
make_msi "$work/changed" "$version" "$work/changed.msi"
[ "$(package_code "$work/changed.msi")" != "$(package_code "$msi")" ] &&
  [ "$(msi_property "$work/changed.msi" ProductCode)" = "$(msi_property "$msi" ProductCode)" ] &&
  ok "a file one byte longer: another PackageCode, the same ProductCode" || fail "the codes of an .msi one byte different"
higher=$(awk -F. '{ printf "%d.%d.%d", $1, $2, $3 + 1 }' <<<"$version")
make_msi "$files" "$higher" "$work/tolvane-$higher.msi"
[ "$(msi_property "$work/tolvane-$higher.msi" ProductCode)" != "$(msi_property "$msi" ProductCode)" ] &&
  [ "$(msi_property "$work/tolvane-$higher.msi" UpgradeCode)" = "$(msi_property "$msi" UpgradeCode)" ] &&
  ok "version $higher: another ProductCode, the same UpgradeCode" || fail "the codes of version $higher"
if [ -x "$wine" ]; then
  export WINEPREFIX=$work/wine-msi WINEDEBUG=-all
  bash tests/wine.sh start "$wine"
  environment='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
  folder='C:\Program Files\tolvane\'
  installed="$WINEPREFIX/drive_c/Program Files/tolvane"
  msiexec() { "$wine" msiexec "$@" /qn </dev/null >/dev/null 2>&1; }
  # The system PATH as its list of non-empty entries (Windows Installer may leave a stray ;).
  path_entries() {
    "$wine" reg query "$environment" /v PATH </dev/null 2>/dev/null | tr -d '\r' |
      sed -n 's/^ *PATH *REG_[A-Z_]* *//p' | tr ';' '\n' | grep -v '^$' || true
  }
  # on_path [FOLDER]: how often PATH holds FOLDER (the default install folder).
  on_path() { path_entries | grep -c -x -F "${1:-$folder}" || true; }
  # apps_value [VALUE]: VALUE (DisplayVersion) of each Apps & features entry named tolvane.
  apps_value() {
    "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s </dev/null 2>/dev/null |
      tr -d '\r' | awk -v want="${1:-DisplayVersion}" '
        /^HKEY_/ { if (name == "tolvane") print value; name = ""; value = "" }
        $1 == "DisplayName" { name = $3 }
        $1 == want { value = $3 }
        END { if (name == "tolvane") print value }'
  }
  apps_entries() { apps_value DisplayVersion; }
  # from_path NAME: a fresh cmd in a fresh directory runs `tolvane parts.inp`, found on PATH.
  from_path() {
    local dir
    dir=$(mktemp -d "$work/run.XXXX")
    cp examples/parts.inp "$dir/"
    (cd "$dir" && "$wine" cmd /c tolvane parts.inp </dev/null >/dev/null 2>&1) && cmp -s "$work/tolvane-crlf.txt" "$dir/tolvane.txt"
  }

  before=$(path_entries)
  from_path && fail "tolvane ran from PATH before the .msi was installed"
  msiexec /i "$msi" && ok "the .msi installs silently" || fail "msiexec /i $msi"
  for file in tolvane.exe README.md CHANGELOG.md LICENSE THIRD-PARTY-NOTICES.txt examples/parts.inp examples/tolvane.txt; do
    [ -f "$installed/$file" ] || fail "the .msi did not install $file in Program Files\\tolvane"
  done
  check_version_resource "the installed tolvane.exe" "$installed/tolvane.exe"
  shipped "the installed tolvane.exe" "$installed/tolvane.exe" "$source_dir/build/windows/tolvane.exe"
  [ "$(on_path)" = 1 ] && ok "PATH holds the install folder once" || fail "PATH after install: $(path_entries | tr '\n' ';')"
  [ "$(apps_entries)" = "$version" ] && ok "one Apps & features entry, version $version" || fail "Apps & features: $(apps_entries)"
  from_path && ok "a fresh cmd runs tolvane from PATH and writes the example's table" || fail "tolvane from PATH"

  # A higher version of the same files replaces this one.
  msiexec /i "$work/tolvane-$higher.msi" && ok "version $higher installs over $version" || fail "msiexec /i (upgrade)"
  [ "$(find "$WINEPREFIX/drive_c" -iname tolvane.exe | wc -l)" = 1 ] && [ -f "$installed/tolvane.exe" ] &&
    ok "one copy of tolvane.exe after the upgrade" || fail "copies after the upgrade: $(find "$WINEPREFIX/drive_c" -iname tolvane.exe)"
  [ "$(apps_entries)" = "$higher" ] && ok "one Apps & features entry after the upgrade, version $higher" ||
    fail "Apps & features after the upgrade: $(apps_entries)"
  [ "$(on_path)" = 1 ] && ok "PATH holds the install folder once after the upgrade" ||
    fail "PATH after the upgrade: $(path_entries | tr '\n' ';')"

  msiexec /x "$work/tolvane-$higher.msi" && ok "the .msi uninstalls silently" || fail "msiexec /x"
  [ ! -e "$installed" ] && ok "uninstalling removes the files" || fail "left after uninstalling: $(ls -R "$installed")"
  [ "$(path_entries)" = "$before" ] && ok "uninstalling removes the PATH entry and no other" ||
    fail "PATH after uninstalling: $(path_entries | tr '\n' ';'), before: $(tr '\n' ';' <<<"$before")"
  [ -z "$(apps_entries)" ] && ok "uninstalling removes the Apps & features entry" || fail "Apps & features: $(apps_entries)"

  # Run by its path this time: the uninstall left an empty entry in PATH, where Wine's cmd (not
  # Windows') stops searching.
  msiexec /i "$msi" || fail "msiexec /i after uninstalling"
  [ -f "$installed/tolvane.exe" ] && [ "$(on_path)" = 1 ] && ok "installing again after uninstalling works" ||
    fail "installing again after uninstalling: $(ls "$installed"); PATH: $(path_entries | tr '\n' ';')"
  run_example "the reinstalled tolvane.exe" "$installed/tolvane.exe" "$work/tolvane-crlf.txt" "$wine"
  msiexec /x "$msi" || fail "msiexec /x after installing again"

  # Installed into a folder of the user's choice, and then a higher version over it: the higher
  # one lands in that folder, Apps & features names it, and PATH holds it once.
  chosen='C:\Tools\tolvane\'
  chosen_files=$WINEPREFIX/drive_c/Tools/tolvane
  msiexec /i "$msi" "INSTALLDIR=$chosen" && [ -f "$chosen_files/tolvane.exe" ] && [ ! -e "$installed" ] &&
    ok "INSTALLDIR=$chosen installs there" || fail "msiexec /i INSTALLDIR=$chosen: $(ls "$chosen_files")"
  msiexec /i "$work/tolvane-$higher.msi" || fail "msiexec /i (upgrade in $chosen)"
  [ -f "$chosen_files/tolvane.exe" ] && [ ! -e "$installed" ] && [ "$(apps_entries)" = "$higher" ] &&
    ok "version $higher installs over it in $chosen" || fail "the upgrade of an install in $chosen: $(apps_entries)"
  [ "$(apps_value InstallLocation)" = "$chosen" ] && ok "Apps & features names the install folder" ||
    fail "InstallLocation: $(apps_value InstallLocation)"
  [ "$(on_path "$chosen")" = 1 ] && [ "$(on_path)" = 0 ] && ok "PATH holds $chosen once after the upgrade" ||
    fail "PATH after the upgrade in $chosen: $(path_entries | tr '\n' ';')"
  msiexec /x "$work/tolvane-$higher.msi" || fail "msiexec /x of the install in $chosen"

  # A folder given on the command line wins over the remembered one: an upgrade with
  # INSTALLDIR=C:\Moved\ over an install in C:\Tools\tolvane\ moves it there.
  moved='C:\Moved\'
  moved_files=$WINEPREFIX/drive_c/Moved
  msiexec /i "$msi" "INSTALLDIR=$chosen" || fail "msiexec /i INSTALLDIR=$chosen (before moving)"
  msiexec /i "$work/tolvane-$higher.msi" "INSTALLDIR=$moved" || fail "msiexec /i INSTALLDIR=$moved (upgrade)"
  [ -f "$moved_files/tolvane.exe" ] && [ ! -e "$chosen_files/tolvane.exe" ] && [ "$(apps_value InstallLocation)" = "$moved" ] &&
    ok "version $higher with INSTALLDIR=$moved installs there, not in the remembered $chosen" ||
    fail "the upgrade with INSTALLDIR=$moved: $(ls "$moved_files" "$chosen_files" 2>&1 | tr '\n' ' '); InstallLocation $(apps_value InstallLocation)"
  [ "$(on_path "$moved")" = 1 ] && [ "$(on_path "$chosen")" = 0 ] && ok "PATH holds $moved once, and $chosen no more" ||
    fail "PATH after the upgrade into $moved: $(path_entries | tr '\n' ';')"
  msiexec /x "$work/tolvane-$higher.msi" || fail "msiexec /x of the install in $moved"
  bash tests/wine.sh stop "$wine"
else
  fail "Wine ($wine) is needed to install the .msi"
fi

passed packages
