#!/usr/bin/env bash
# tolvane --check: each directory of checks/ is a record file `in.inp` and the findings
# (`findings.txt`, LF line ends) that checking it writes, its summary last; the status is 0 when
# the summary counts no finding, 1 when it counts some. The same file with CR LF line ends, and
# saved as UTF-16, gives the same findings on the same lines (but where the directory holds `as-is`:
# bytes those would change). A check writes no file: an existing log and table stay as they were.
#
#   check.sh TOOL EXAMPLES_DIR [CASE]     CASE: run only the directory of that name
source "$(dirname "$0")/lib.sh"
only=${3:-}

# findings_of FILE: FILE's lines with this platform's line ends, as a console shows them.
findings_of() { sed "s/\$/${NL%$'\n'}/" "$1"; }

# check_case NAME INPUT FINDINGS: --check on a copy of INPUT must write FINDINGS.
check_case() {
  case_begin "$1"
  cp "$2" in.inp
  existing tolvane.log "old log"
  existing tolvane.txt "old table"
  findings_of "$3" >"$exp/stdout"
  if grep -q ': [0-9]* pairs, 0 findings$' "$3"; then echo 0 >"$exp/status"; else echo 1 >"$exp/status"; fi
  check --check in.inp
}

for dir in "$here"/checks/*/; do
  dir=${dir%/}
  check_name=$(basename "$dir")
  [ -n "$only" ] && [ "$check_name" != "$only" ] && continue
  check_case "$check_name" "$dir/in.inp" "$dir/findings.txt"
  [ -e "$dir/as-is" ] && continue
  sed 's/$/\r/' "$dir/in.inp" >"$root/crlf.inp"
  check_case "$check_name, CR LF" "$root/crlf.inp" "$dir/findings.txt"
  { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$dir/in.inp"; } >"$root/utf16.inp"
  check_case "$check_name, UTF-16" "$root/utf16.inp" "$dir/findings.txt"
done
if [ -n "$only" ]; then
  [ "$cases" -eq 0 ] && echo "FAILED: there is no check case named $only" && exit 1
  finish
  exit
fi

# The example the README shows: one new designator given twice to U7, the later kept.
case_begin "the example's one finding"
cp "$examples/parts.inp" parts.inp
no_log
printf 'parts.inp:52: new designator "U15" replaces "U14" (line 51) for "U7"%s' "$NL" >"$exp/stdout"
printf 'parts.inp: %s pairs, 1 findings%s' "$(wc -l <"$examples/tolvane.txt")" "$NL" >>"$exp/stdout"
echo 1 >"$exp/status"
check --check parts.inp

# Several files, each checked in turn; the status is the highest: 1 for a finding in any.
case_begin "several files, one with a finding"
cp "$here/checks/clean/in.inp" clean.inp
cp "$here/checks/a-pair-replaced/in.inp" replaced.inp
no_log
{
  printf 'clean.inp: 2 pairs, 0 findings\n'
  sed 's/^in\.inp/replaced.inp/' "$here/checks/a-pair-replaced/findings.txt"
  printf 'clean.inp: 2 pairs, 0 findings\n'
} >"$case_dir/expected"
findings_of "$case_dir/expected" >"$exp/stdout"
echo 1 >"$exp/status"
check --check clean.inp replaced.inp clean.inp

# A file that cannot be checked is said on standard error, the others are checked all the same,
# and the status is 2.
case_begin "a missing file and a directory among clean ones"
cp "$here/checks/clean/in.inp" clean.inp
mkdir sub
no_log
{ printf 'clean.inp: 2 pairs, 0 findings\n'; printf 'clean.inp: 2 pairs, 0 findings\n'; } >"$case_dir/expected"
findings_of "$case_dir/expected" >"$exp/stdout"
failure_console_only "Unable to open file: missing.inp"
failure_console_only "Unable to open file: sub"
echo 2 >"$exp/status"
check --check clean.inp missing.inp sub clean.inp

case_begin "--check alone"
no_log
frame "Usage: tolvane --check RECORD-FILE" >"$exp/stderr"
printf '%s' "$NL" >>"$exp/stderr"
echo 2 >"$exp/status"
check --check

# A file named --check after --check is a record file.
case_begin "a record file named --check"
cp "$here/checks/clean/in.inp" ./--check
no_log
printf -- '--check: 2 pairs, 0 findings%s' "$NL" >"$exp/stdout"
check --check --check

case_begin "findings written to a full device"
cp "$here/checks/a-pair-replaced/in.inp" in.inp
no_log
failure_console_only "Failed to write standard output"
echo 2 >"$exp/status"
tool --check in.inp >/dev/full 2>"$case_dir/stderr"
verify $?

if linux_only "a read error while checking (/proc)"; then
  case_begin "a read error while checking"
  no_log
  failure_console_only "Failed to read file: /proc/self/mem"
  echo 2 >"$exp/status"
  check --check /proc/self/mem
fi

finish
