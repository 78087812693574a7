#!/usr/bin/env bash
# .ci/version-lands, tried both ways: in a clone of this repository with commits of its own, a
# release commit passes, a later commit on the released number fails naming the commit that set
# it, a build between releases passes, and a shallow clone of a release fails rather than guess.
#
#   version_lands.sh
set -uo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tests/check_lib.sh
source tests/check_lib.sh

git clone -q --no-local . "$work/clone"
# The script as it is here, committed or not.
cp .ci/version-lands "$work/clone/.ci/version-lands"
cd "$work/clone" || exit 1
git() { command git -c user.name=test -c user.email=test@example.invalid "$@"; }
git commit -qam "version-lands as tested" --allow-empty
# set_version X.Y.Z: a commit that sets the number, with the build's facts a release build writes.
set_version() {
  sed -i "s/^project(tolvane VERSION [0-9.]* /project(tolvane VERSION $1 /" CMakeLists.txt
  git commit -qam "Set $1"
  facts "$1"
}
facts() {
  local released=no
  [ $(("${1##*.}" % 2)) -eq 0 ] && released=yes
  mkdir -p build/release
  printf 'TOLVANE_VERSION=%s\nTOLVANE_RELEASED=%s\n' "$1" "$released" >build/release/release-facts.env
}
# lands WHAT STATUS [TEXT]: version-lands ends with STATUS, and says TEXT.
lands() {
  local said status
  said=$(.ci/version-lands 2>&1)
  status=$?
  if [ "$status" -eq "$2" ] && { [ -z "${3:-}" ] || grep -qF "$3" <<<"$said"; }; then
    ok "$1: status $status"
  else
    fail "$1: status $status, not $2: $said"
  fi
}

set_version 8.0.0
set_by=$(git rev-parse --short HEAD)
lands "the commit that sets a release" 0 "8.0.0 is released by this commit"
echo "a change" >>README.md
git commit -qam "A change on the released number"
lands "a commit after the release, on its number" 1 "changes the released 8.0.0, set by $set_by"
git commit -qm "Another" --allow-empty
lands "two commits after the release" 1 "set by $set_by"
set_version 8.0.1
lands "a build between releases" 0 "8.0.1 is a number between releases"
set_version 8.0.2
lands "the next release" 0 "8.0.2 is released by this commit"

command git clone -q --depth 1 "file://$work/clone" "$work/shallow"
cp build/release/release-facts.env "$work/facts.env"
cd "$work/shallow" || exit 1
mkdir -p build/release && cp "$work/facts.env" build/release/release-facts.env
lands "a shallow clone of a release" 1 "a shallow clone cannot tell"

passed version_lands
