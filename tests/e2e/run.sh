#!/usr/bin/env bash
# End-to-end tests: each case runs the real tolvane binary in a fresh directory and compares its
# standard output, standard error, tolvane.log, tolvane.txt and exit status byte for byte.
#
#   run.sh TOOL EXAMPLES_DIR
#
# TOLVANE_TARGET=windows expects CR LF for every newline the tool writes and the Windows C
# runtime's reading rules; TOLVANE_EMULATOR names a program to run the tool through (wine).
set -u

tool=$(realpath "$1")
examples=$(realpath "$2")
data=$(cd "$(dirname "$0")" && pwd)/data
target=${TOLVANE_TARGET:-linux}
emulator=${TOLVANE_EMULATOR:-}
NL=$'\n'
[ "$target" = windows ] && NL=$'\r\n'

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
cases=0
failures=0

# ---- building expectations ----------------------------------------------------------------

# case_begin NAME: a fresh working directory and empty expectations: nothing on the console,
# status 0, tolvane.log created empty, tolvane.txt not created.
case_begin() {
  name=$1
  cases=$((cases + 1))
  case_dir=$root/$cases
  exp=$case_dir/expect
  mkdir -p "$case_dir/work" "$exp"
  : >"$exp/stdout"
  : >"$exp/stderr"
  : >"$exp/tolvane.log"
  echo 0 >"$exp/status"
  cd "$case_dir/work" || exit 2
}

# A message: newline, text, newline.
frame() { printf '%s%s%s' "$NL" "$1" "$NL"; }
progress() { frame "$1" >>"$exp/stdout"; frame "$1" >>"$exp/tolvane.log"; }
failure() { frame "$1" >>"$exp/stderr"; frame "$1" >>"$exp/tolvane.log"; echo 1 >"$exp/status"; }
failure_console_only() { frame "$1" >>"$exp/stderr"; echo 1 >"$exp/status"; }
heading() {
  printf '%sRef Des Database%sOld RefRes    New RefDes%s------------------------%s' "$NL" "$NL" "$NL" "$NL" \
    >>"$exp/tolvane.log"
}
# row OLD NEW: one table row in the log and tolvane.txt; escapes such as \x00 are expanded.
row() {
  printf '%b    %b%s' "$1" "$2" "$NL" >>"$exp/tolvane.log"
  printf '%b    %b%s' "$1" "$2" "$NL" >>"$exp/tolvane.txt"
}
# rows_from FILE: the rows of a table file that has LF line ends.
rows_from() {
  sed "s/\$/${NL%$'\n'}/" "$1" >>"$exp/tolvane.log"
  sed "s/\$/${NL%$'\n'}/" "$1" >>"$exp/tolvane.txt"
}
# opened PATH: the run got as far as creating tolvane.txt.
opened() {
  progress "Opening Input file: $1"
  progress "Opening Output file: tolvane.txt"
  : >"$exp/tolvane.txt"
  progress "Reading Input file: $1"
}
# complete PATH [OLD NEW]...: a whole run on PATH that yields these rows.
complete() {
  local path=$1
  shift
  opened "$path"
  progress "Closing Input file: $path"
  heading
  while [ $# -gt 0 ]; do
    row "$1" "$2"
    shift 2
  done
  progress "Closing Output file: tolvane.txt"
}
# existing FILE TEXT: FILE is there before the run, and the run must leave it as it is.
existing() { printf '%s' "$2" >"$1"; printf '%s' "$2" >"$exp/$1"; }
no_log() { rm -f "$exp/tolvane.log"; }
# input FILE LINE...: an input file of these lines, each ended by LF, taken literally.
input() {
  local file=$1
  shift
  printf '%s\n' "$@" >"$file"
}

# ---- running and comparing ----------------------------------------------------------------

show() { od -An -c "$1" | head -20; }

# compare WHAT EXPECTED ACTUAL: a missing expected file means the actual one must not exist.
compare() {
  if [ ! -e "$2" ]; then
    [ ! -f "$3" ] && return 0
    echo "  $1: should not have been written"
    return 1
  fi
  if [ ! -f "$3" ]; then
    echo "  $1: missing"
    return 1
  fi
  cmp -s "$2" "$3" && return 0
  echo "  $1 differs; expected:"
  show "$2"
  echo "  actual:"
  show "$3"
  return 1
}

# tool ARG...: runs the tool in the working directory.
tool() { $emulator "$tool" "$@"; }

# verify STATUS: compares the files and the status left in the case's directory by the run.
verify() {
  local status=$1 ok=0
  echo "$status" >"$case_dir/status"
  compare "exit status" "$exp/status" "$case_dir/status" || ok=1
  for stream in stdout stderr; do
    [ -e "$case_dir/$stream" ] && { compare "$stream" "$exp/$stream" "$case_dir/$stream" || ok=1; }
  done
  for file in tolvane.log tolvane.txt; do
    compare "$file" "$exp/$file" "$case_dir/work/$file" || ok=1
  done
  if [ $ok -eq 0 ]; then
    echo "ok: $name"
  else
    echo "FAILED: $name"
    failures=$((failures + 1))
  fi
  cd "$root" || exit 2
}

# check ARG...: runs the tool with these arguments and compares everything.
check() {
  tool "$@" >"$case_dir/stdout" 2>"$case_dir/stderr"
  verify $?
}

linux_only() { [ "$target" = linux ]; }

# A million distinct old designators, each with its new one.
million() { seq 0 999999 | awk '{ printf "R%07d\\\\\nN%07d\\\\\\\n", $1, $1 }'; }

# ---- complete runs ------------------------------------------------------------------------

case_begin "complete run, extra arguments ignored"
input parts.inp "first line U9\\\\" 'R2\\' 'C7\\\' 'R10\\' 'C8\\\' 'R1\\' 'C9\\\'
existing tolvane.txt "old table"
complete parts.inp R1 C9 R10 C8 R2 C7
check parts.inp more args

case_begin "empty input"
: >empty.inp
complete empty.inp
check empty.inp

case_begin "the example"
cp "$examples/parts.inp" .
opened parts.inp
progress "Closing Input file: parts.inp"
heading
rows_from "$examples/tolvane.txt"
progress "Closing Output file: tolvane.txt"
check parts.inp

if [ "$target" = windows ]; then # backslash separators mean nothing special on Linux
  case_begin "input path with backslash separators"
  mkdir sub
  input sub/in.inp hdr 'U1\\' 'U2\\\'
  complete 'sub\in.inp' U1 U2
  check 'sub\in.inp'
fi

# ---- failures ----------------------------------------------------------------------------
# Every way a run can fail, each with what the console, both files and the status must then be.
# All run on both platforms but where only Linux can bring the failure about. Failures that no
# file system brings about on both (closing a file, running out of memory while the table is
# ordered, the last-resort handler) are driven at unit level, in tests/main/driver_test.cpp.

case_begin "log cannot be created"
mkdir tolvane.log
existing tolvane.txt "keep"
no_log
printf 'Failed to open log file: tolvane.log%s' "$NL" >"$exp/stderr"
echo 1 >"$exp/status"
check parts.inp

case_begin "no argument"
existing tolvane.txt "keep"
printf 'old log' >tolvane.log
frame "Usage: tolvane tolvane.inp" >"$exp/stderr"
printf '%s' "$NL" >>"$exp/stderr"
cp "$exp/stderr" "$exp/tolvane.log"
echo 1 >"$exp/status"
check

case_begin "input cannot be opened"
existing tolvane.txt "keep"
failure "Unable to open file: no such.inp"
check "no such.inp"

case_begin "input is a directory"
mkdir sub
existing tolvane.txt "keep"
failure "Unable to open file: sub"
check sub

case_begin "output cannot be created"
input parts.inp hdr 'U1\\' 'U2\\\'
mkdir tolvane.txt
progress "Opening Input file: parts.inp"
failure "Failed to open file: tolvane.txt"
check parts.inp

same_names=(tolvane.txt ./tolvane.txt)
[ "$target" = windows ] && same_names+=(TOLVANE.TXT '.\tolvane.txt')
for path in "${same_names[@]}"; do
  case_begin "input is the output file, as $path"
  existing tolvane.txt "$(printf 'hdr\nU1\\\\\nU2\\\\\\\n')"
  progress "Opening Input file: $path"
  failure "Input and output are the same file: tolvane.txt"
  check "$path"
done

# full_path NAME: NAME in the working directory, spelled from the root as the tool sees it.
full_path() {
  if [ "$target" = windows ]; then printf 'Z:%s\\%s' "$(pwd | tr / '\\')" "$1"; else printf '%s/%s' "$PWD" "$1"; fi
}

# Creating the log must not empty the record file when that is the log itself.
log_names=(tolvane.log ./tolvane.log 'a full path')
[ "$target" = windows ] && log_names+=(TOLVANE.LOG '.\tolvane.log')
linux_only && log_names+=('a symbolic link' 'a hard link')
for spelling in "${log_names[@]}"; do
  case_begin "input is the log, as $spelling"
  existing tolvane.log "$(printf 'hdr\nU1\\\\\nU2\\\\\\\n')"
  existing tolvane.txt "keep"
  case $spelling in
    'a full path') path=$(full_path tolvane.log) ;;
    'a symbolic link') path=link.inp && ln -s tolvane.log link.inp ;;
    'a hard link') path=link.inp && ln tolvane.log link.inp ;;
    *) path=$spelling ;;
  esac
  failure_console_only "Input and output are the same file: tolvane.log"
  check "$path"
done

case_begin "input is the log, which does not exist"
existing tolvane.txt "keep"
failure "Unable to open file: tolvane.log"
check tolvane.log

# A device that takes no bytes; Wine opens what the link names just as Linux does.
case_begin "output write fails"
input parts.inp hdr 'U1\\' 'U2\\\'
ln -s /dev/full tolvane.txt
opened parts.inp
rm "$exp/tolvane.txt"
progress "Closing Input file: parts.inp"
heading
printf 'U1    U2%s' "$NL" >>"$exp/tolvane.log"
failure "Failed to write file: tolvane.txt"
check parts.inp

case_begin "an empty table on a full device writes nothing, so nothing fails"
: >empty.inp
ln -s /dev/full tolvane.txt
complete empty.inp
rm "$exp/tolvane.txt"
check empty.inp

case_begin "log write fails"
input parts.inp hdr 'U1\\' 'U2\\\'
ln -s /dev/full tolvane.log
no_log
frame "Opening Input file: parts.inp" >"$exp/stdout"
failure_console_only "Failed to write file: tolvane.log"
check parts.inp

case_begin "log write fails on a failure message"
ln -s /dev/full tolvane.log
no_log
failure_console_only "Unable to open file: none.inp"
failure_console_only "Failed to write file: tolvane.log"
check none.inp

case_begin "log fails while the table's rows are written"
rows() { seq 10000 17999 | awk -v nl="$1" '{ printf "R%d    N%d%s", $1, $1, nl }'; }
{ echo hdr; seq 10000 17999 | awk '{ printf "R%d\\\\\nN%d\\\\\\\n", $1, $1 }'; } >in.inp
opened in.inp
progress "Closing Input file: in.inp"
heading
# A file size limit cuts the log in the middle of the rows; the table holds the rows that the log
# took whole, and the failure can be told on standard error alone. (The limit leaves room for a
# coverage build's own files.)
limit=65536
logged=$((limit - $(stat -c %s "$exp/tolvane.log")))
rows "$NL" | head -n $((logged / (16 + ${#NL}))) >"$exp/tolvane.txt"
rows "$NL" | head -c "$logged" >>"$exp/tolvane.log"
failure_console_only "Failed to write file: tolvane.log"
(
  trap '' XFSZ # a write past the limit then fails instead of ending the process
  ulimit -f $((limit / 1024))
  tool in.inp >"$case_dir/stdout" 2>"$case_dir/stderr"
)
verify $?

if linux_only; then # /proc, links, closed descriptors and memory limits
  case_begin "read error on the input"
  opened /proc/self/mem
  failure "Failed to read file: /proc/self/mem"
  check /proc/self/mem

  for how in symlink hardlink; do
    case_begin "input is the output file, by $how"
    existing tolvane.txt "$(printf 'hdr\nU1\\\\\nU2\\\\\\\n')"
    case $how in
      symlink) ln -s tolvane.txt link.inp ;;
      hardlink) ln tolvane.txt link.inp ;;
    esac
    progress "Opening Input file: link.inp"
    failure "Input and output are the same file: tolvane.txt"
    check link.inp
  done

  case_begin "standard output closed by its reader"
  input parts.inp hdr 'U1\\' 'U2\\\'
  complete parts.inp U1 U2
  rm "$exp/stdout"
  tool parts.inp 2>"$case_dir/stderr" | head -c1 >/dev/null
  verify "${PIPESTATUS[0]}"

  case_begin "standard output closed at start"
  input parts.inp hdr 'U1\\' 'U2\\\'
  complete parts.inp U1 U2
  rm "$exp/stdout"
  tool parts.inp 2>"$case_dir/stderr" >&-
  verify $?

  # Sanitizers reserve memory of their own, so this runs on plain builds only.
  if [ -z "${TOLVANE_SANITIZED:-}" ]; then
    case_begin "a table larger than the memory there is"
    { echo hdr; million; } >in.inp
    opened in.inp
    failure "Out of memory reading file: in.inp"
    (
      ulimit -v 50000
      tool in.inp >"$case_dir/stdout" 2>"$case_dir/stderr"
    )
    verify $?
  fi
fi

# ---- reading records ----------------------------------------------------------------------

case_begin "grouped records and replacements"
input in.inp hdr 'C12\foo\' 'x\\' 'C40\\\' 'U1\\' 'P1\x' 'N2\\\' 'U1\\' 'U7\\\' 'U9\\\' 'R5 \\' ' R9\\\'
complete in.inp C12 C40 'R5 ' ' R9' U1 U9
check in.inp

case_begin "new name before any old name, and backslashes alone"
input in.inp hdr 'U7\\\' '\\\' '\\' 'U3\\\\'
complete in.inp '' U3
check in.inp

case_begin "CR LF line ends"
printf 'hdr\r\nU1\\\\\r\nU7\\\\\\\r\nR1\\\\\r\nR2\\\\\\\r\n' >in.inp
complete in.inp R1 R2 U1 U7
check in.inp

case_begin "CR CR LF keeps one CR"
printf 'hdr\r\nU1\\\\\r\nU7\r\r\nx\\\\\\\r\n' >in.inp
complete in.inp U1 'U7\r'
check in.inp

case_begin "last line ending in a lone CR"
printf 'hdr\nU1\\\\\nU7\\\\\\\nU1\\\\\nU8\\\\\\\r' >in.inp
complete in.inp U1 U7
check in.inp

case_begin "NUL, tab and high bytes"
printf 'hdr\nR\0001\t\\\\\n\351\377\\\\\\\n\0\\\\\nx\\\\\\\n' >in.inp
complete in.inp '\x00' x 'R\x001\t' '\xe9\xff'
check in.inp

# On Windows the C runtime ends a text file at its first byte 0x1A; elsewhere it is data.
case_begin "0x1A in the middle"
printf 'hdr\nU1\\\\\nU2\\\\\\\n\032R1\\\\\nR2\\\\\\\n' >in.inp
if [ "$target" = windows ]; then
  complete in.inp U1 U2
else
  complete in.inp '\x1aR1' R2 U1 U2
fi
check in.inp

case_begin "0x1A at the very end"
printf 'hdr\nU1\\\\\nU2\\\\\\\n\032' >in.inp
complete in.inp U1 U2
check in.inp

case_begin "a long line"
{
  printf 'hdr\nU1\\\\\nN\\'
  head -c 3000000 /dev/zero | tr '\0' 'y'
  printf '\\tail\\\\\\\n'
} >in.inp
complete in.inp U1 N
check in.inp

# ---- hostile inputs -----------------------------------------------------------------------

# times N TEXT: TEXT written N times, quickly.
times() { head -c "$1" /dev/zero | tr '\0' "$2"; }

case_begin "a title line of tens of MiB"
{ times 40000000 x; printf '\\\\\\\n'; } >in.inp
complete in.inp
check in.inp

case_begin "a designator of tens of MiB"
{ printf 'hdr\n'; times 20000000 y; printf '\\\\\nN\\%s\\\\\\\n' "$(times 1000 z)"; } >in.inp
opened in.inp
progress "Closing Input file: in.inp"
heading
{ times 20000000 y; printf '    N%s' "$NL"; } | tee -a "$exp/tolvane.log" >>"$exp/tolvane.txt"
progress "Closing Output file: tolvane.txt"
check in.inp

# Fixed files of random bytes (no 0x1A, which ends a file on Windows) and the tables that the
# reader model in tests/fuzz makes of them: uniformly random, and drawn from the bytes that
# matter to the reader.
for fixture in random random-records; do
  case_begin "random binary bytes: $fixture"
  cp "$data/$fixture.bin" in.inp
  opened in.inp
  progress "Closing Input file: in.inp"
  heading
  rows_from "$data/$fixture.txt"
  progress "Closing Output file: tolvane.txt"
  check in.inp
done

case_begin "nothing but backslashes"
{ printf '\\\\\\\\\n\\\n\\\\\n\\\\\\\n'; times 1000000 '\\'; printf '\n'; times 3000001 '\\'; } >in.inp
complete in.inp
check in.inp

case_begin "lines of NUL bytes"
printf 'hdr\n\0\0\0\0\0\n\0\\\\\n\0\0\\\\\\\n\0\0\0\n\0\0\n' >in.inp
complete in.inp '\x00\x00\x00\x00\x00' '\x00\x00'
check in.inp

case_begin "input path with spaces"
input "my parts.inp" hdr 'U1\\' 'U2\\\'
complete "my parts.inp" U1 U2
check "my parts.inp"

# Names outside ASCII. Windows opens the name as typed and shows it in the ANSI code page (1252
# under Wine in a UTF-8 locale), with ? for each character that lacks, never a look-alike that
# names another file. Linux takes and shows the bytes.
shown() { if [ "$target" = windows ]; then printf '%s' "$2"; else printf '%s' "$1"; fi; }

case_begin "a name outside the code page beside its look-alike"
input 'Ωmega.inp' hdr 'U1\\' 'U2\\\'
input 'Omega.inp' hdr 'D1\\' 'D2\\\'
complete "$(shown 'Ωmega.inp' '?mega.inp')" U1 U2
check 'Ωmega.inp'

case_begin "a name in Chinese characters"
input '部品.inp' hdr 'U1\\' 'U2\\\'
complete "$(shown '部品.inp' '??.inp')" U1 U2
check '部品.inp'

case_begin "a missing name outside the code page beside its look-alike"
input 'Omissing.inp' hdr 'D1\\' 'D2\\\'
existing tolvane.txt "keep"
failure "Unable to open file: $(shown 'Ωmissing.inp' '?missing.inp')"
check 'Ωmissing.inp'

case_begin "a Latin-1 name"
input 'café.inp' hdr 'U1\\' 'U2\\\'
complete "$(shown 'café.inp' $'caf\xe9.inp')" U1 U2
check 'café.inp'

if linux_only; then # devices, byte paths and limits that only Linux gives the tests
  case_begin "input path with bytes that are not UTF-8"
  path=$'parts \xe9\xff.inp'
  input "$path" hdr 'U1\\' 'U2\\\'
  complete "$path" U1 U2
  check "$path"

  case_begin "input path holding a newline"
  path=$'two\nlines.inp'
  input "$path" hdr 'U1\\' 'U2\\\'
  complete "$path" U1 U2
  check "$path"

  case_begin "input from a file redirected into standard input"
  input in.inp hdr 'U1\\' 'U2\\\'
  complete /dev/stdin U1 U2
  tool /dev/stdin <in.inp >"$case_dir/stdout" 2>"$case_dir/stderr"
  verify $?

  case_begin "input from a pipe"
  input in.inp hdr 'U1\\' 'U2\\\'
  complete /dev/stdin U1 U2
  cat in.inp | tool /dev/stdin >"$case_dir/stdout" 2>"$case_dir/stderr"
  verify "${PIPESTATUS[1]}"
fi

case_begin "a million distinct old designators"
{ echo hdr; million; } >in.inp
opened in.inp
progress "Closing Input file: in.inp"
heading
seq 0 999999 | awk -v nl="$NL" '{ printf "R%07d    N%07d%s", $1, $1, nl }' | tee -a "$exp/tolvane.log" >>"$exp/tolvane.txt"
progress "Closing Output file: tolvane.txt"
check in.inp

# Peak memory follows the table, not the file. Sanitizers reserve memory of their own, so this
# runs on plain builds only.
if linux_only && [ -z "${TOLVANE_SANITIZED:-}" ] && [ -x /usr/bin/time ]; then
  case_begin "memory follows the table, not the file"
  { echo hdr; million; } >small.inp
  { echo hdr; for _ in 1 2 3 4 5 6; do million; done; } >large.inp
  peak() { /usr/bin/time -f '%M' "$tool" "$1" 2>&1 >/dev/null | tail -n 1; }
  small_kib=$(peak small.inp)
  large_kib=$(peak large.inp)
  # The same table from a file six times larger: within 10% of the memory, and less memory than
  # the larger file holds bytes.
  if [ $((large_kib * 10)) -le $((small_kib * 11)) ] && [ $((small_kib * 1024)) -lt $(stat -c %s large.inp) ]; then
    echo "ok: $name ($small_kib KiB, $large_kib KiB)"
  else
    echo "FAILED: $name: $small_kib KiB for $(stat -c %s small.inp) bytes, $large_kib KiB for $(stat -c %s large.inp) bytes"
    failures=$((failures + 1))
  fi
  cd "$root" || exit 2
fi

echo "$((cases - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
