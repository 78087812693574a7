#!/usr/bin/env bash
# Checks the packages as a user would use them. Run after the release and windows builds and
#   cpack --preset release && cpack --preset windows
# The .deb is installed with dpkg where that is allowed (CI: root on a throwaway machine) and
# unpacked otherwise; the tarball and the .zip are unpacked. Each installed tolvane runs on the
# example in a fresh directory and must write the example's table; the manual page must render
# with groff's warnings on and none given; the .exe must carry the project's version.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
packages=$source_dir/build/packages
version=$(sed -n 's/^project(tolvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=$packages/tolvane-$version-Linux-x86_64.deb
tarball=$packages/tolvane-$version-Linux-x86_64.tar.gz
zip=$packages/tolvane-$version-Windows-x86_64.zip
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# run_example NAME TOOL EXPECTED [EMULATOR]: runs TOOL on the example in a fresh directory and
# compares the table it writes with EXPECTED.
run_example() {
  local name=$1 tool=$2 expected=$3 emulator=${4:-} dir
  dir=$(mktemp -d "$work/run.XXXX")
  cp "$source_dir/examples/parts.inp" "$dir/"
  if (cd "$dir" && $emulator "$tool" parts.inp >/dev/null) && cmp -s "$expected" "$dir/tolvane.txt"; then
    echo "ok: $name writes the example's table"
  else
    fail "$name on the example"
  fi
}

# check_manual NAME PAGE: the page renders with every groff warning on, and none is given.
check_manual() {
  local warnings
  warnings=$(zcat "$2" | groff -man -ww -z 2>&1)
  if [ -z "$warnings" ] && man -l "$2" 2>&1 | grep -q "^EXIT STATUS"; then
    echo "ok: $1 renders without warnings"
  else
    fail "$1: $warnings"
  fi
}

# ---- the .deb ----
echo "== $deb"
dpkg-deb -I "$deb"
listing=$(dpkg-deb -c "$deb")
echo "$listing"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] && echo "ok: Version is $version" || fail "Version field"
[ "$(dpkg-deb -f "$deb" Section)" = utils ] && echo "ok: Section is utils" || fail "Section field"
dpkg-deb -f "$deb" Depends | grep -q libc6 && echo "ok: dependencies computed" || fail "Depends field"
for file in ./usr/bin/tolvane ./usr/share/man/man1/tolvane.1.gz ./usr/share/doc/tolvane/README.md \
  ./usr/share/doc/tolvane/CHANGELOG.md ./usr/share/doc/tolvane/copyright ./usr/share/doc/tolvane/examples/parts.inp; do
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
# Debian's machine-readable format: its header, and the licence text as in LICENSE.
copyright=$root/usr/share/doc/tolvane/copyright
if head -1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' &&
  grep -q '^License: Expat$' "$copyright" &&
  diff <(tac "$copyright" | sed '/^License: Expat$/q' | tac | tail -n +2 | sed 's/^ //; s/^\.$//') \
    <(sed -n '/^Permission is hereby granted/,$p' LICENSE) >/dev/null; then
  echo "ok: the .deb's copyright file is machine-readable and holds the licence"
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
cmp -s LICENSE "$unpacked/share/doc/tolvane/LICENSE" && echo "ok: the tarball carries LICENSE" || fail "the tarball's LICENSE"
check_manual "the tarball's manual page" "$unpacked/share/man/man1/tolvane.1.gz"

# ---- the .zip ----
echo "== $zip"
unzip -l "$zip"
unzip -q "$zip" -d "$work"
exe=$work/tolvane-$version-Windows-x86_64/tolvane.exe
for file in README.md CHANGELOG.md LICENSE examples/parts.inp; do
  [ -f "$work/tolvane-$version-Windows-x86_64/$file" ] || fail "the .zip lacks $file"
done
# The version resource: the strings Explorer's Properties show, as UTF-16 in the .exe.
resource=$(strings -el "$exe" | tr '\n' ' ')
for entry in "FileVersion $version" "ProductVersion $version" "ProductName tolvane" "FileDescription tolvane"; do
  case $resource in
    *"$entry"*) echo "ok: version resource has $entry" ;;
    *) fail "version resource lacks $entry" ;;
  esac
done
wine=/usr/lib/wine/wine64
if [ -x "$wine" ]; then
  export WINEPREFIX=$work/wine WINEDEBUG=-all
  bash tests/wine.sh start "$wine"
  sed 's/$/\r/' examples/tolvane.txt >"$work/tolvane-crlf.txt"
  run_example "the .zip's tolvane.exe under Wine" "$exe" "$work/tolvane-crlf.txt" "$wine"
  # The example table beside the .exe is the one it writes.
  cmp -s "$work/tolvane-crlf.txt" "$work/tolvane-$version-Windows-x86_64/examples/tolvane.txt" &&
    echo "ok: the .zip's example table has the .exe's CR LF line ends" || fail "the .zip's example table"
  bash tests/wine.sh stop "$wine"
else
  fail "Wine ($wine) is needed to run the .zip's tolvane.exe"
fi

[ "$failures" -eq 0 ] && echo "packages: all checks passed"
[ "$failures" -eq 0 ]
