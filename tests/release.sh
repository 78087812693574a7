#!/usr/bin/env bash
# The build, CHANGELOG.md and README.md agree on what this build is: a release carries the date of
# its section and leaves nothing Unreleased; a build between releases numbers itself one past the
# latest release; the packages' time stamps are the release date at midnight UTC unless
# SOURCE_DATE_EPOCH set them; and the README names no version but the build's (it says VERSION
# where a number would go stale).
#
#   release.sh RELEASE-FACTS CHANGELOG README
set -u
# shellcheck source=/dev/null
source "$1"
changelog=$2
readme=$3
failures=0
ok() { echo "ok: $*"; }
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

version=$TOLVANE_VERSION
IFS=. read -r major minor patch <<<"$version"
# The sections, newest first: the version and date of each release, and the entries Unreleased.
latest=$(sed -n 's/^## \[\([0-9][0-9.]*\)\] - [0-9-]*$/\1/p' "$changelog" | head -1)
section_date=$(sed -n "s/^## \[${version//./\\.}\] - \([0-9-]*\)$/\1/p" "$changelog")
unreleased=$(awk '/^## \[Unreleased\]/ { inside = 1; next } /^## / { inside = 0 } inside && /^- /' "$changelog" | wc -l)

if [ "$TOLVANE_RELEASED" = yes ]; then
  [ -n "$section_date" ] && ok "CHANGELOG.md has a section for $version" || fail "CHANGELOG.md has no section [$version] - DATE"
  [ "$section_date" = "$TOLVANE_RELEASE_DATE" ] && ok "the build's release date is that section's, $section_date" ||
    fail "the build's release date $TOLVANE_RELEASE_DATE, the section's ${section_date:-none}"
  [ "$latest" = "$version" ] && ok "$version is the latest release in CHANGELOG.md" || fail "the latest release in CHANGELOG.md is $latest, not $version"
  [ "$unreleased" -eq 0 ] && ok "nothing is Unreleased" ||
    fail "$unreleased Unreleased entries in CHANGELOG.md, but the build calls itself the released $version"
else
  [ -z "$section_date" ] && ok "CHANGELOG.md has no section for $version" || fail "CHANGELOG.md has a section for $version, which no release may take"
  [ "$latest" = "$major.$minor.$((patch - 1))" ] && ok "one past the latest release, $latest" ||
    fail "$version is not one past the latest release in CHANGELOG.md, $latest"
fi

case $TOLVANE_EPOCH_FROM in
  release-date)
    midnight=$(date -u -d "$TOLVANE_RELEASE_DATE 00:00:00" +%s)
    [ "$TOLVANE_SOURCE_DATE_EPOCH" = "$midnight" ] && ok "the packages' time is $TOLVANE_RELEASE_DATE, midnight UTC" ||
      fail "the packages' time $TOLVANE_SOURCE_DATE_EPOCH is not $TOLVANE_RELEASE_DATE at midnight UTC ($midnight)"
    ;;
  SOURCE_DATE_EPOCH) ok "the packages' time was set by SOURCE_DATE_EPOCH" ;;
  *) fail "where the packages' time came from: $TOLVANE_EPOCH_FROM" ;;
esac

# Versions the README names: package names and what --version prints.
stale=$(grep -oE "tolvane[- ][0-9]+\.[0-9]+\.[0-9]+" "$readme" | grep -v "^tolvane[- ]$version\$" | sort -u | tr '\n' ' ')
[ -z "$stale" ] && ok "README.md names no other version than $version" || fail "README.md names ${stale}but the build is $version"

[ "$failures" -eq 0 ]
