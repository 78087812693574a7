#!/usr/bin/env bash
# The harness itself, since no other test would notice it passing without checking: a misspelt
# record case fails, a group with a failed case fails and never prints the words CTest takes for a
# skip (even with cases left out), and only a group none of whose cases ran prints them.
#
#   harness.sh TOOL EXAMPLES_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
failures=0

# expect NAME STATUS PATTERN OUTPUT ACTUAL_STATUS: the run named NAME must end with STATUS
# ("fail" for any but 0) and print a line matching PATTERN; "!PATTERN" must match no line.
expect() {
  local name=$1 want=$2 pattern=$3 output=$4 status=$5 ok=1
  if [ "$want" = fail ]; then [ "$status" -ne 0 ] || ok=0; else [ "$status" -eq "$want" ] || ok=0; fi
  case $pattern in
    !*) ! grep -q -- "${pattern#!}" <<<"$output" || ok=0 ;;
    *) grep -q -- "$pattern" <<<"$output" || ok=0 ;;
  esac
  if [ $ok -eq 1 ]; then
    echo "ok: $name"
  else
    echo "FAILED: $name (status $status); it printed:"
    sed 's/^/  | /; s/Skipped: /Skipped - /' <<<"$output"
    failures=$((failures + 1))
  fi
}

out=$(bash "$here/records.sh" "$1" "$2" no-such-case 2>&1)
expect "a misspelt record case fails" fail '^FAILED: there is no record case named no-such-case$' "$out" $?

# A group of one case that fails (no argument, where nothing on standard error is expected).
group() { bash -c 'source "$0/lib.sh" "$1" "$2"; '"$1"'; finish' "$here" "$2" "$3" 2>&1; }
failing='left_out "some case" "not here"; case_begin "fails"; echo 1 >"$exp/status"; check'
out=$(group "$failing" "$1" "$2")
status=$?
expect "a failed case fails its group" fail '^0 passed, 1 failed$' "$out" $status
expect "a failed case is never a skip" fail '!Skipped: ' "$out" $status
expect "a case left out is named" fail '^not run on .*: some case (not here)$' "$out" $status

out=$(group 'left_out "every case" "not here"' "$1" "$2")
expect "a group that ran nothing is a skip" 0 '^Skipped: ' "$out" $?

[ "$failures" -eq 0 ] && echo "harness: all checks passed"
[ "$failures" -eq 0 ]
