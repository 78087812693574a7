#!/usr/bin/env bash
# tests/packages.sh against packages made wrong on purpose: a copy of build/packages in which each
# package ships another executable, the tarball another LICENSE, the .zip other notices and an
# example table with LF line ends, the .msi files other than the .zip's, and no .sha256 matches.
# packages.sh must fail, saying each of its comparisons failed: one that compared a file with
# itself, or nothing, would pass here. Run after packages.sh, as .ci/run does.
#
#   packages_selftest.sh
set -uo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tests/check_lib.sh
source tests/check_lib.sh
# shellcheck source=/dev/null
source build/windows/release-facts.env
version=$TOLVANE_VERSION
wrong=$work/packages
mkdir -p "$wrong"
cp build/packages/* "$wrong/"
linux=tolvane-$version-Linux-x86_64
windows=tolvane-$version-Windows-x86_64
set -e

# A tolvane that writes the wrong table: a script in place of the executable.
wrong_tool() { printf '#!/bin/sh\necho "R1    WRONG" >tolvane.txt\n' >"$1"; }

# The .deb.
dpkg-deb --raw-extract "$wrong/$linux.deb" "$work/deb"
wrong_tool "$work/deb/usr/bin/tolvane"
dpkg-deb --root-owner-group --build "$work/deb" "$wrong/$linux.deb" >/dev/null
# The tarball.
mkdir "$work/tar" && tar -xzf "$wrong/$linux.tar.gz" -C "$work/tar"
wrong_tool "$work/tar/$linux/bin/tolvane"
echo "another licence" >>"$work/tar/$linux/share/doc/tolvane/LICENSE"
tar -czf "$wrong/$linux.tar.gz" -C "$work/tar" "$linux"
# The .zip: an executable one byte longer (it still runs), other notices, LF line ends.
mkdir "$work/zip" && unzip -q "$wrong/$windows.zip" -d "$work/zip"
printf 'x' >>"$work/zip/$windows/tolvane.exe"
echo "another notice" >>"$work/zip/$windows/THIRD-PARTY-NOTICES.txt"
sed -i 's/\r$//' "$work/zip/$windows/examples/tolvane.txt"
(cd "$work/zip" && rm "$wrong/$windows.zip" && zip -qr "$wrong/$windows.zip" "$windows")
# The .msi, of files other than the .zip's: its executable two bytes longer.
printf 'x' >>"$work/zip/$windows/tolvane.exe"
cmake "-DFILES=$work/zip/$windows" "-DVERSION=$version" "-DPUBLISHER=$TOLVANE_VENDOR" "-DSUMMARY=$TOLVANE_SUMMARY" \
  "-DEPOCH=$TOLVANE_SOURCE_DATE_EPOCH" "-DUPGRADE_CODE=$TOLVANE_UPGRADE_CODE" "-DOUTPUT=$work/$windows.msi" \
  -P cmake/msi.cmake >/dev/null
cp "$work/$windows.msi" "$wrong/$windows.msi"
set +e

TOLVANE_PACKAGES=$wrong bash tests/packages.sh >"$work/said" 2>&1
status=$?
expect() { grep -qF "FAILED: $1" "$work/said" && ok "packages.sh says: $1" || fail "packages.sh did not say: $1"; }
for package in "$linux.deb" "$linux.tar.gz" "$windows.zip" "$windows.msi"; do
  expect "$package against its .sha256"
done
expect "the .deb's tolvane on the example"
expect "the .deb's tolvane is not"
expect "the tarball's tolvane on the example"
expect "the tarball's tolvane is not"
expect "the tarball's LICENSE"
expect "the .zip's tolvane.exe is not"
expect "the .zip's THIRD-PARTY-NOTICES.txt"
expect "the .zip's example table"
expect "the .msi made again differs"
expect "the installed tolvane.exe is not"
[ "$status" -ne 0 ] || fail "packages.sh passed the wrong packages"
if [ "$failures" -ne 0 ]; then
  echo "What packages.sh said:"
  cat "$work/said"
fi
passed packages_selftest
