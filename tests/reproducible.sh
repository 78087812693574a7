#!/usr/bin/env bash
# The same source gives the same package bytes wherever, whenever and by whomever it is built:
# builds this commit's packages twice more, from copies without git, in two folders (one on a tmpfs
# where there is one, a file system other than the build's), under another umask and time zone
# each, the second configured twice, and compares every package and its .sha256 with each other
# and with those in build/packages (made by `cpack --preset release` and `cpack --preset windows`
# beforehand).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=/dev/null
version=$(source build/release/release-facts.env && echo "$TOLVANE_VERSION")
packages=(tolvane-$version-Linux-x86_64.deb tolvane-$version-Linux-x86_64.tar.gz
  tolvane-$version-Windows-x86_64.zip tolvane-$version-Windows-x86_64.msi)

work=$(mktemp -d)
places=("$work/a")
if [ -d /dev/shm ] && other=$(mktemp -d /dev/shm/tolvane-reproducible.XXXX 2>/dev/null); then
  places+=("$other/b")
else
  places+=("$work/b")
fi
trap 'rm -rf "$work" ${other:+"$other"}' EXIT

# build DIR UMASK TZ [CONFIGURES]: the packages of a copy of this commit in DIR, each preset
# configured CONFIGURES times (1), as a user who configures again before building does.
build() {
  mkdir -p "$1"
  git archive HEAD | tar -x -C "$1"
  (
    cd "$1"
    umask "$2"
    export TZ=$3
    unset SOURCE_DATE_EPOCH
    for preset in release windows; do
      for _ in $(seq "${4:-1}"); do cmake --preset $preset -DTOLVANE_BUILD_TESTS=OFF; done &&
        cmake --build --preset $preset && cpack --preset $preset
    done
  ) >"$1.log" 2>&1 || { echo "FAILED: building in $1:"; tail -20 "$1.log"; exit 1; }
}
build "${places[0]}" 022 UTC
build "${places[1]}" 077 Pacific/Auckland 2

failures=0
for package in "${packages[@]}"; do
  for file in "$package" "$package.sha256"; do
    same=yes
    for place in "${places[@]}"; do
      cmp -s "build/packages/$file" "$place/build/packages/$file" || same=no
    done
    if [ $same = yes ]; then
      echo "ok: $file is the same in all three builds"
    else
      echo "FAILED: $file differs: $(sha256sum "build/packages/$file" "${places[@]/%//build/packages/$file}" | cut -c1-16 | tr '\n' ' ')"
      failures=$((failures + 1))
    fi
  done
done
[ "$failures" -eq 0 ] && echo "reproducible: every package the same"
[ "$failures" -eq 0 ]
