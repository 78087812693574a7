#!/usr/bin/env bash
# build/packages changes only when a whole cpack run has finished: a run killed (SIGKILL) while any
# tool it starts is running, or one whose tool fails, leaves it as it was, link and bytes. Run after
# `cpack --preset release` and `cpack --preset windows` (as .ci/run does), with the builds of both.
# Also: a dpkg-shlibdeps that is there but cannot run (as root: /dev/null bound over it) fails the
# run, where CPack would otherwise make a .deb without its Depends.
#
#   packages_atomic.sh
set -uo pipefail
cd "$(dirname "$0")/.."
packages=build/packages
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
ok() { echo "ok: $*"; }
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# state: where build/packages points and every byte under it.
state() { readlink "$packages"; (cd "$packages" && sha256sum -- *); }
[ -L "$packages" ] || { echo "FAILED: $packages is not a link: run cpack --preset release first"; exit 1; }
before=$(state)

# with_tool PRESET TOOL HOW: cpack for PRESET with TOOL replaced by one that, as HOW says, fails
# (exit 1) or kills cpack (its parent) with SIGKILL and then runs the real one.
with_tool() {
  local preset=$1 tool=$2 how=$3 real dir=$work/bin-$2-$3
  real=$(command -v "$tool") || { fail "$tool is not installed"; return; }
  mkdir -p "$dir"
  case $how in
    fails) printf '#!/bin/sh\nexit 1\n' >"$dir/$tool" ;;
    kills) printf '#!/bin/sh\nkill -9 "$PPID"\nexec %s "$@"\n' "$real" >"$dir/$tool" ;;
  esac
  chmod +x "$dir/$tool"
  PATH=$dir:$PATH cpack --preset "$preset" >"$work/log" 2>&1
  local status=$?
  if [ "$status" -ne 0 ] && [ "$(state)" = "$before" ]; then
    ok "cpack --preset $preset whose $tool $how: status $status, $packages as it was"
  else
    fail "cpack --preset $preset whose $tool $how: status $status; $packages $( [ "$(state)" = "$before" ] && echo "as it was" || echo changed)"
    tail -5 "$work/log"
  fi
}

for how in kills fails; do
  for tool in file dpkg-shlibdeps dpkg-deb tar gzip chmod touch; do with_tool release "$tool" "$how"; done
  for tool in strip-nondeterminism wixl msibuild faketime; do with_tool windows "$tool" "$how"; done
done

if [ "$(id -u)" -eq 0 ] && unshare -m true 2>/dev/null; then
  unshare -m bash -c 'mount --bind /dev/null /usr/bin/dpkg-shlibdeps && cpack --preset release' >"$work/log" 2>&1
  status=$?
  if [ "$status" -ne 0 ] && grep -q "dpkg-shlibdeps, which is missing or cannot run" "$work/log" && [ "$(state)" = "$before" ]; then
    ok "a dpkg-shlibdeps that cannot run fails cpack, $packages as it was"
  else
    fail "a dpkg-shlibdeps that cannot run: status $status"
    tail -5 "$work/log"
  fi
else
  fail "binding /dev/null over dpkg-shlibdeps needs root"
fi

# Nothing above may have touched the finished packages; a run that finishes replaces them.
cpack --preset release >"$work/log" 2>&1 && [ "$(state)" != "" ] && (cd "$packages" && sha256sum --quiet -c -- *.sha256) &&
  ok "a finished run publishes, every package matching its .sha256" || fail "a finished run after the others"
[ "$failures" -eq 0 ] && echo "packages_atomic: all checks passed"
[ "$failures" -eq 0 ]
