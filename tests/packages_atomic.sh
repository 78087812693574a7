#!/usr/bin/env bash
# build/packages changes only when a whole cpack run has finished: a run killed (SIGKILL) while any
# tool it starts is running, or one whose tool fails, leaves it as it was, link and bytes, and
# leaves no package with a .sha256 in its staging folder. Run after `cpack --preset release` and
# `cpack --preset windows` (as .ci/run does), with the builds of both. Also: a dpkg-shlibdeps that
# is there but cannot run (as root: /dev/null bound over it) fails the run, where CPack would
# otherwise make a .deb without its Depends; a package of another version left in the staging
# folder is never published; and what a killed faketime leaves in /dev/shm fails no later run.
#
#   packages_atomic.sh
set -uo pipefail
cd "$(dirname "$0")/.."
packages=build/packages
# shellcheck source=tests/check_lib.sh
source tests/check_lib.sh

# state: where build/packages points and every byte under it.
state() { readlink "$packages"; (cd "$packages" && sha256sum -- *); }
[ -L "$packages" ] || { echo "FAILED: $packages is not a link: run cpack --preset release first"; exit 1; }
before=$(state)

# session_alive SID: whether any process is still in session SID.
session_alive() { awk -v sid="$1" '$6 == sid { found = 1 } END { exit !found }' /proc/[0-9]*/stat 2>/dev/null; }

# signed_in_staging PRESET: the packages in PRESET's staging folder that have a .sha256 beside them.
signed_in_staging() {
  local sum
  for sum in build/_packages/"$1"/*.sha256; do
    [ -e "$sum" ] && [ -e "${sum%.sha256}" ] && echo "${sum%.sha256}"
  done
}

# with_tool PRESET TOOL HOW: cpack for PRESET with TOOL replaced by one that, as HOW says, fails
# (exit 1) or kills cpack itself (the first cpack among its ancestors) with SIGKILL and then runs
# the real one.
with_tool() {
  local preset=$1 tool=$2 how=$3 real dir=$work/bin-$2-$3 expected
  real=$(command -v "$tool") || { fail "$tool is not installed"; return; }
  mkdir -p "$dir"
  case $how in
    fails) printf '#!/bin/sh\nexit 1\n' >"$dir/$tool" ;;
    kills)
      cat >"$dir/$tool" <<EOF
#!/bin/sh
p=\$PPID
while [ "\$p" -gt 1 ] && [ "\$(cat /proc/\$p/comm)" != cpack ]; do p=\$(cut -d' ' -f4 /proc/\$p/stat); done
[ "\$p" -gt 1 ] && echo "\$p" >"$work/killed" && kill -9 "\$p"
exec $real "\$@"
EOF
      ;;
  esac
  chmod +x "$dir/$tool"
  rm -f "$work/killed"
  # cpack leads a session of its own, so that what it started and outlives it can be waited for.
  PATH=$dir:$PATH setsid -w cpack --preset "$preset" >"$work/log" 2>&1
  local status=$?
  if [ -s "$work/killed" ]; then
    local waited=0
    while session_alive "$(cat "$work/killed")" && [ "$waited" -lt 600 ]; do
      sleep 0.1
      waited=$((waited + 1))
    done
  fi
  # Killed, cpack ends by SIGKILL (status 137); failing, with its own error.
  if [ "$how" = kills ]; then expected=137; else expected=1; fi
  local signed
  signed=$(signed_in_staging "$preset")
  if [ "$status" -eq "$expected" ] && [ "$(state)" = "$before" ] && { [ "$how" = kills ] || [ -z "$signed" ]; }; then
    ok "cpack --preset $preset whose $tool $how: status $status, $packages as it was"
  else
    fail "cpack --preset $preset whose $tool $how: status $status (not $expected); $packages $( [ "$(state)" = "$before" ] && echo "as it was" || echo changed); signed in staging: ${signed:-none}"
    tail -5 "$work/log"
  fi
}

for how in kills fails; do
  for tool in file dpkg-shlibdeps dpkg-deb tar gzip chmod touch; do with_tool release "$tool" "$how"; done
  for tool in strip-nondeterminism wixl msibuild; do with_tool windows "$tool" "$how"; done
done

if [ "$(id -u)" -ne 0 ]; then
  fail "binding /dev/null over dpkg-shlibdeps needs root"
elif ! unshare -m true 2>/dev/null; then
  fail "binding /dev/null over dpkg-shlibdeps needs a mount namespace of its own, which unshare -m could not make"
else
  unshare -m bash -c 'mount --bind /dev/null /usr/bin/dpkg-shlibdeps && cpack --preset release' >"$work/log" 2>&1
  status=$?
  if [ "$status" -ne 0 ] && grep -q "dpkg-shlibdeps, which is missing or cannot run" "$work/log" && [ "$(state)" = "$before" ]; then
    ok "a dpkg-shlibdeps that cannot run fails cpack, $packages as it was"
  else
    fail "a dpkg-shlibdeps that cannot run: status $status"
    tail -5 "$work/log"
  fi
fi

# A package of another version left in the staging folder (where a run that was stopped leaves
# its working files) is not published.
stale=build/_packages/release/tolvane-0.0.1-Linux-x86_64.deb
echo "stand-in" >"$stale" && (cd build/_packages/release && sha256sum "$(basename "$stale")" >"$(basename "$stale").sha256")
if cpack --preset release >"$work/log" 2>&1 && [ ! -e "$packages/$(basename "$stale")" ] &&
  [ ! -e "$packages/$(basename "$stale").sha256" ]; then
  ok "a package of another version in the staging folder is not published"
else
  fail "a package of another version in the staging folder: $(ls "$packages")"
fi
rm -f "$stale" "$stale.sha256"
before=$(state)

# What a killed faketime leaves in /dev/shm, its semaphore and shared memory named after its
# process, planted for the next process numbers: a later run makes the .msi all the same. Only the
# files planted here are removed again, by name, and the run leaves none of its own.
shm_before=$(ls /dev/shm)
last=$(cat /proc/sys/kernel/ns_last_pid)
planted=()
for pid in $(seq $((last + 1)) $((last + 2000))); do
  for name in "sem.faketime_sem_$pid" "faketime_shm_$pid"; do
    [ -e "/dev/shm/$name" ] || { : >"/dev/shm/$name" && planted+=("/dev/shm/$name"); }
  done
done
cpack --preset windows >"$work/log" 2>&1
status=$?
rm -f "${planted[@]}"
if [ "$status" -eq 0 ] && [ "$(ls /dev/shm)" = "$shm_before" ]; then
  ok "faketime's files planted for the next $((${#planted[@]} / 2)) processes: cpack --preset windows works, and leaves none"
else
  fail "cpack --preset windows over faketime's planted files: status $status; /dev/shm: $(ls /dev/shm | tr '\n' ' ')"
  tail -5 "$work/log"
fi

# Nothing above may have touched the finished packages; a run that finishes replaces them.
cpack --preset release >"$work/log" 2>&1 && [ "$(state)" != "" ] && (cd "$packages" && sha256sum --quiet -c -- *.sha256) &&
  ok "a finished run publishes, every package matching its .sha256" || fail "a finished run after the others"
passed packages_atomic
