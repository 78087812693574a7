#!/usr/bin/env bash
# tolvane --check: each directory of checks/ is a record file `in.inp` and the findings
# (`findings.txt`, LF line ends) that checking it writes, its summary last; the status is 0 when
# the summary counts no finding, 1 when it counts some. Every finding line (not a note, not a
# summary) must be one that the gcc problem matchers of VS Code, GitHub Actions and Jenkins read. The same file with CR LF line ends, and
# saved as UTF-16, gives the same findings on the same lines (but where the directory holds `as-is`:
# bytes those would change). A check writes no file: an existing log and table stay as they were.
#
#   check.sh TOOL EXAMPLES_DIR [CASE]     CASE: run only the directory of that name
source "$(dirname "$0")/lib.sh"
only=${3:-}

# findings_of FILE: FILE's lines with this platform's line ends, as a console shows them.
findings_of() { sed "s/\$/${NL%$'\n'}/" "$1"; }

# check_findings ARG...: check, and every finding line written the problem matchers' way: VS Code's
# $gcc, `^(.*?):(\d+):(\d*):?\s+(?:fatal\s+)?(warning|error):\s+(.*)$`.
check_findings() {
  check "$@"
  local unread
  unread=$(tr -d '\r' <"$case_dir/stdout" | grep -Ev ': note: |: [0-9]+ pairs?, [0-9]+ findings?$' |
    perl -ne 'print unless /^(.*?):(\d+):(\d*):?\s+(?:fatal\s+)?(warning|error):\s+(.*)$/')
  if [ -n "$unread" ]; then
    echo "FAILED: $name: finding lines the problem matchers do not read:"
    printf '%s\n' "$unread" | head -5
    failures=$((failures + 1))
  fi
}

# check_case NAME INPUT FINDINGS: --check on a copy of INPUT must write FINDINGS.
check_case() {
  case_begin "$1"
  cp "$2" in.inp
  existing tolvane.log "old log"
  existing tolvane.txt "old table"
  findings_of "$3" >"$exp/stdout"
  if grep -q ': [0-9]* pairs\?, 0 findings$' "$3"; then echo 0 >"$exp/status"; else echo 1 >"$exp/status"; fi
  check_findings --check in.inp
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
{
  printf 'parts.inp:52: warning: new designator "U15" for old designator "U7" replaces "U14"\n'
  printf 'parts.inp:51: note: "U14" was given to old designator "U7" here\n'
  printf 'parts.inp: %s pairs, 1 finding\n' "$(wc -l <"$examples/tolvane.txt")"
} >"$case_dir/expected"
findings_of "$case_dir/expected" >"$exp/stdout"
echo 1 >"$exp/status"
check_findings --check parts.inp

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
  printf 'in.inp:6241: warning: new designator "Z" is given to old designator "Y120" and to 119 other old designators\n'
  seq 1 119 | awk '{ printf "in.inp:%d: note: new designator \"Z\" is also given to old designator \"Y%d\" here\n", 6001 + 2 * $1, $1 }'
  seq 1 150 | awk '{ printf "in.inp:%d: warning: old designator \"X%d\" has no new designator, so it is not in the table\n", 6241 + $1, $1 }'
  printf 'in.inp: 3120 pairs, 151 findings\n'
} >"$case_dir/expected"
findings_of "$case_dir/expected" >"$exp/stdout"
echo 1 >"$exp/status"
check_findings --check in.inp

# Findings that fill the gathered output many times over come out whole and in order.
case_begin "findings over 64 KiB"
{ echo T; echo 'R1\\'; seq 1 2001 | awk '{ printf "N%d\\\\\\\n", $1 }'; } >in.inp
no_log
{
  seq 2 2001 | awk '{ printf "in.inp:%d: warning: new designator \"N%d\" for old designator \"R1\" replaces \"N%d\"\n", $1 + 2, $1, $1 - 1
    printf "in.inp:%d: note: \"N%d\" was given to old designator \"R1\" here\n", $1 + 1, $1 - 1 }'
  printf 'in.inp: 1 pair, 2000 findings\n'
} >"$case_dir/expected"
findings_of "$case_dir/expected" >"$exp/stdout"
echo 1 >"$exp/status"
check_findings --check in.inp

# One finding longer than all the room gathered for findings: two designators over 64 KiB.
case_begin "a designator over 64 KiB"
long_a=$(repeated 70000 A)
long_b=$(repeated 70001 B)
{ echo T; echo 'R1\\'; printf '%s\\\\\\\n' "$long_a" "$long_b"; } >in.inp
no_log
printf 'in.inp:4: warning: new designator "%s" for old designator "R1" replaces "%s"\n' "$long_b" "$long_a" \
  >"$case_dir/expected"
printf 'in.inp:3: note: "%s" was given to old designator "R1" here\nin.inp: 1 pair, 1 finding\n' "$long_a" \
  >>"$case_dir/expected"
findings_of "$case_dir/expected" >"$exp/stdout"
echo 1 >"$exp/status"
check_findings --check in.inp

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

# The byte 0x1A that ends a Windows text file: on Windows the check reads on past it, to tell what
# is not read; elsewhere it says that Windows would end the file there. (Both read the file in
# binary and find the byte themselves: Wine's C runtime, which misses some, plays no part.)
eof_case() { # NAME FILE-BYTES WINDOWS-FINDINGS OTHER-FINDINGS
  case_begin "$1"
  printf '%b' "$2" >in.inp
  no_log
  if [ "$target" = windows ]; then printf '%b' "$3" >"$case_dir/expected"; else printf '%b' "$4" >"$case_dir/expected"; fi
  findings_of "$case_dir/expected" >"$exp/stdout"
  if grep -q ' 0 findings$' "$case_dir/expected"; then echo 0 >"$exp/status"; else echo 1 >"$exp/status"; fi
  check_findings --check in.inp
}
would_end='would end the file on Windows, which would not read what follows it'
eof_case "a byte 0x1A with text after it" \
  'Board\nR1\\\\\nN1\\\\\\\nR2\\\\\n\x1aN2\\\\\\\nR3\\\\\nN3\\\\\\\n' \
  'in.inp:5: warning: this byte 0x1A ends the file, as in any Windows text file: the rest of this line and 2 more lines are not read\nin.inp:4: warning: old designator "R2" has no new designator, so it is not in the table\nin.inp: 1 pair, 2 findings\n' \
  "in.inp:5: warning: this byte 0x1A $would_end\\nin.inp: 3 pairs, 1 finding\\n"
eof_case "a byte 0x1A that ends the file on its first line" \
  '\x1aBoard\nR1\\\\\nN1\\\\\\\n' \
  'in.inp:1: warning: this byte 0x1A ends the file, as in any Windows text file: the rest of this line and 2 more lines are not read\nin.inp:1: warning: no record before the byte 0x1A that ends the file\nin.inp: 0 pairs, 2 findings\n' \
  "in.inp:1: warning: this byte 0x1A $would_end\\nin.inp: 1 pair, 1 finding\\n"
eof_case "a byte 0x1A that only line ends follow" \
  'Board\nR1\\\\\nN1\\\\\\\n\x1a\r\n' 'in.inp: 1 pair, 0 findings\n' 'in.inp: 1 pair, 0 findings\n'
eof_case "the character U+001A in a UTF-16 file, lines after it" \
  '\xff\xfeB\0\n\0R\0\\\0\\\0\n\0N\0\\\0\\\0\\\0\n\0\x1a\0\n\0X\0\n\0' \
  'in.inp:4: warning: this character U+001A ends the file, as in any Windows text file: the line after it is not read\nin.inp: 1 pair, 1 finding\n' \
  "in.inp:4: warning: this character U+001A $would_end\\nin.inp: 1 pair, 1 finding\\n"

# A reader that stops reading (`| head`) ends the check without a word, status 2, as grep's.
case_begin "a reader that stops reading"
{ echo T; echo 'R1\\'; seq 1 20001 | awk '{ printf "N%d\\\\\\\n", $1 }'; } >in.inp
no_log
printf 'in.inp:4: warning: new designator "N2" for old designator "R1" replaces "N1"%s' "$NL" >"$exp/stdout"
echo 2 >"$exp/status"
tool --check in.inp 2>"$case_dir/stderr" | head -n 1 >"$case_dir/stdout"
verify "${PIPESTATUS[0]}"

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
