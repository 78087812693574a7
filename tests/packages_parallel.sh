#!/usr/bin/env bash
# Two cpack runs at once, as a parallel build script starts them. Both presets at once, each in
# turn held at its swap (TOLVANE_PUBLISH_DELAY), over a build/packages seeded with stand-ins of
# every package: both end with status 0, and build/packages then holds the four packages these
# runs made, every .sha256 checking, and no stand-in. One preset twice at once: each run
# publishes whole, or one says that another is at work. Run after the release and windows builds.
#
#   packages_parallel.sh
set -uo pipefail
cd "$(dirname "$0")/.."
packages=build/packages
# shellcheck source=tests/check_lib.sh
source tests/check_lib.sh
# shellcheck source=/dev/null
source build/release/release-facts.env
names=("tolvane-$TOLVANE_VERSION-Linux-x86_64.deb" "tolvane-$TOLVANE_VERSION-Linux-x86_64.tar.gz"
  "tolvane-$TOLVANE_VERSION-Windows-x86_64.zip" "tolvane-$TOLVANE_VERSION-Windows-x86_64.msi")

# seed: build/packages a folder of stand-ins named as the packages, with .sha256 files that check.
seed() {
  local folder=build/_packages/published/stand-ins
  rm -rf "$folder" && mkdir -p "$folder"
  for name in "${names[@]}"; do
    echo "stand-in" >"$folder/$name"
    (cd "$folder" && sha256sum "$name" >"$name.sha256")
  done
  ln -sfn _packages/published/stand-ins "$packages.seed" && mv -T "$packages.seed" "$packages"
}

# whole WHAT: build/packages holds the four packages, no stand-in among them, each matching its
# .sha256, and nothing else.
whole() {
  local name listing expected
  listing=$(cd "$packages" && ls)
  expected=$(for name in "${names[@]}"; do echo "$name"; echo "$name.sha256"; done | sort)
  for name in "${names[@]}"; do
    if cmp -s -n 9 <(echo stand-in) "$packages/$name"; then
      fail "$1: $name is a stand-in"
      return
    fi
  done
  if [ "$listing" = "$expected" ] && (cd "$packages" && sha256sum --quiet -c -- *.sha256); then
    ok "$1: the four packages, each matching its .sha256"
  else
    fail "$1: build/packages holds $(tr '\n' ' ' <<<"$listing")"
  fi
}

for round in 1 2; do
  for held in release windows; do
    seed
    other=windows
    [ "$held" = windows ] && other=release
    TOLVANE_PUBLISH_DELAY=4 cpack --preset "$held" >"$work/held.log" 2>&1 &
    first=$!
    cpack --preset "$other" >"$work/other.log" 2>&1
    other_status=$?
    wait "$first"
    held_status=$?
    if [ "$held_status" -eq 0 ] && [ "$other_status" -eq 0 ]; then
      ok "round $round, $held held at its swap and $other beside it: both status 0"
    else
      fail "round $round, $held held ($held_status) and $other ($other_status)"
      tail -3 "$work/held.log" "$work/other.log"
    fi
    whole "round $round, $held held"
  done
done

# One preset twice at once: the second is refused while the first is at work, or runs after it.
for preset in release windows; do
  cpack --preset "$preset" >"$work/first.log" 2>&1 &
  first=$!
  cpack --preset "$preset" >"$work/second.log" 2>&1
  second_status=$?
  wait "$first"
  first_status=$?
  if [ "$first_status" -eq 0 ] && { [ "$second_status" -eq 0 ] ||
    grep -q "Another cpack run is at work in" "$work/second.log"; }; then
    ok "cpack --preset $preset twice at once: $first_status and $second_status"
  elif [ "$second_status" -eq 0 ] && grep -q "Another cpack run is at work in" "$work/first.log"; then
    ok "cpack --preset $preset twice at once: $first_status (refused) and $second_status"
  else
    fail "cpack --preset $preset twice at once: $first_status and $second_status"
    tail -3 "$work/first.log" "$work/second.log"
  fi
  whole "cpack --preset $preset twice at once"
done

passed packages_parallel
