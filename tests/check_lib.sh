# Shared by the scripts that check the packages and the release (tests/packages*.sh and
# tests/version_lands.sh), sourced from the top of the checkout: a working folder removed at exit,
# ok and FAILED lines, and the last word.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
ok() { echo "ok: $*"; }
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
# passed NAME: says that every check passed, where each did; its status is the script's.
passed() {
  [ "$failures" -eq 0 ] && echo "$1: all checks passed"
  [ "$failures" -eq 0 ]
}
