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

# A file that cannot be checked among files with findings: the status is 2, not 1, so that CI
# never takes a file for checked that was not.
case_begin "a missing file among files with findings"
cp "$here/checks/a-pair-replaced/in.inp" replaced.inp
no_log
sed 's/^in\.inp/replaced.inp/' "$here/checks/a-pair-replaced/findings.txt" >"$case_dir/expected"
findings_of "$case_dir/expected" >"$exp/stdout"
failure_console_only "Unable to open file: missing.inp"
echo 2 >"$exp/status"
check --check missing.inp replaced.inp

# A board of thousands of parts: the table grows far past its first size, and line numbers and
# counts run past 100 (150 old designators without a new one, one new designator given to 120).
case_begin "a board of thousands of parts"
{
  echo "Board"
  seq 1 3000 | awk '{ printf "R%d\\\\\nN%d\\\\\\\n", $1, $1 }'
  seq 1 120 | awk '{ printf "Y%d\\\\\nZ\\\\\\\n", $1 }'
  seq 1 150 | awk '{ printf "X%d\\\\\n", $1 }'
} >in.inp
no_log
{
  printf 'in.inp:6241: new designator "Z" is given to 120 old designators: '
  seq 1 120 | awk '{ printf "%s\"Y%d\" (line %d)", ($1 > 1 ? ", " : ""), $1, 6001 + 2 * $1 }'
  printf '\n'
  seq 1 150 | awk '{ printf "in.inp:%d: old designator \"X%d\" has no new designator after it: it is not in the table\n", 6241 + $1, $1 }'
  printf 'in.inp: 3120 pairs, 151 findings\n'
} >"$case_dir/expected"
findings_of "$case_dir/expected" >"$exp/stdout"
echo 1 >"$exp/status"
check --check in.inp

# Findings that fill the gathered output many times over come out whole and in order.
case_begin "findings over 64 KiB"
{ echo T; echo 'R1\\'; seq 1 2001 | awk '{ printf "N%d\\\\\\\n", $1 }'; } >in.inp
no_log
{
  seq 2 2001 | awk '{ printf "in.inp:%d: new designator \"N%d\" replaces \"N%d\" (line %d) for \"R1\"\n", $1 + 2, $1, $1 - 1, $1 + 1 }'
  printf 'in.inp: 1 pairs, 2000 findings\n'
} >"$case_dir/expected"
findings_of "$case_dir/expected" >"$exp/stdout"
echo 1 >"$exp/status"
check --check in.inp

# One finding longer than all the room gathered for findings: two designators over 64 KiB.
case_begin "a designator over 64 KiB"
long_a=$(repeated 70000 A)
long_b=$(repeated 70001 B)
{ echo T; echo 'R1\\'; printf '%s\\\\\\\n' "$long_a" "$long_b"; } >in.inp
no_log
printf 'in.inp:4: new designator "%s" replaces "%s" (line 3) for "R1"\nin.inp: 1 pairs, 1 findings\n' \
  "$long_b" "$long_a" >"$case_dir/expected"
findings_of "$case_dir/expected" >"$exp/stdout"
echo 1 >"$exp/status"
check --check in.inp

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

# A check whose table outgrows the memory there is says so, status 2, and writes no summary.
if [ -n "${TOLVANE_SANITIZED:-}" ]; then
  left_out "a check larger than the memory there is" "the sanitizers reserve memory of their own"
elif linux_only "a check larger than the memory there is"; then
  case_begin "a check larger than the memory there is"
  { echo hdr; million; } >in.inp
  no_log
  failure_console_only "Out of memory reading file: in.inp"
  echo 2 >"$exp/status"
  (
    ulimit -v 50000
    tool --check in.inp >"$case_dir/stdout" 2>"$case_dir/stderr"
  )
  verify $?
fi

finish
