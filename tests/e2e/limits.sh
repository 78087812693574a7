#!/usr/bin/env bash
# Limits set on the process: a file size limit and a memory limit, each a failure with its message,
# and peak memory that follows the table, not the file.
source "$(dirname "$0")/lib.sh"

# limited BYTES ARG...: runs the tool with a file size limit of BYTES on it alone, its console
# captured through pipes (a limit applies to every file the process writes, a captured console
# included).
limited() {
  local bytes=$1
  shift
  { prlimit --fsize="$bytes" $emulator "$tool_binary" "$@" 2>&3 | cat >"$case_dir/stdout"; echo "${PIPESTATUS[0]}" >"$case_dir/rc"; } 3>&1 |
    cat >"$case_dir/stderr"
  verify "$(cat "$case_dir/rc")"
}

# limited_in_kib KIB ARG...: runs the tool under a file size limit of KIB KiB. Windows has no
# signal for a file size limit; under Wine the harness keeps the one Linux sends from ending the
# process, so that the write fails as it would there.
limited_in_kib() {
  local kib=$1
  shift
  if [ "$target" = linux ]; then
    limited $((kib * 1024)) "$@"
  else
    (
      trap '' XFSZ
      ulimit -f "$kib"
      tool "$@" >"$case_dir/stdout" 2>"$case_dir/stderr"
    )
    verify $?
  fi
}

# A file size limit cuts the log, and perhaps the table, in the middle of a row, which is cut off
# again: each file ends at its last whole row. The log is the longer by its messages and heading,
# so a limit can fall between the two. 7104 rows of 16 bytes and a line end make a table that ends
# 64 bytes (LF) or 128 bytes (CR LF) short of a whole KiB, and the log passes it. (The limits
# leave room for a coverage build's own files.)
rows() { seq 10000 17103 | awk -v nl="$NL" '{ printf "R%d    N%d%s", $1, $1, nl }'; }
log_cut_case() {
  local kib=$1
  { echo hdr; seq 10000 17103 | awk '{ printf "R%d\\\\\nN%d\\\\\\\n", $1, $1 }'; } >in.inp
  opened in.inp
  progress "Closing Input file: in.inp"
  heading
  local logged=$((kib * 1024 - $(stat -c %s "$exp/tolvane.log")))
  rows | head -n $((logged / (16 + ${#NL}))) >>"$exp/tolvane.log"
}

# The log fails, the table does not: the table is written to its end, and the log's failure said.
case_begin "log fails while the table is written: the table goes on to its end"
log_cut_case $((7104 * (16 + ${#NL}) / 1024 + 1))
rows >"$exp/tolvane.txt"
failure_console_only "Failed to write file: tolvane.log"
limited_in_kib $((7104 * (16 + ${#NL}) / 1024 + 1)) in.inp

# Both fail: both are named, the table first, so that no message leaves the table trusted.
case_begin "log and table both fail while the table is written"
log_cut_case 64
rows | head -n $((65536 / (16 + ${#NL}))) >"$exp/tolvane.txt"
failure_console_only "Failed to write file: tolvane.txt"
failure_console_only "Failed to write file: tolvane.log"
limited_in_kib 64 in.inp

# A coverage build writes its counters at exit, which a limit of nothing forbids.
if [ -n "${TOLVANE_COVERAGE:-}" ]; then
  left_out "a file size limit of nothing" "a coverage build writes its counters at exit"
elif linux_only "a file size limit of nothing"; then
  case_begin "a file size limit of nothing"
  input in.inp hdr 'U1\\' 'U2\\\'
  frame "Opening Input file: in.inp" >"$exp/stdout"
  failure_console_only "Failed to write file: tolvane.log"
  limited 0 in.inp
fi

# Sanitizers reserve memory of their own, so these run on plain builds only.
memory_cases="a table larger than the memory there is; memory does not grow with replaced designators; memory follows the table"
if [ -n "${TOLVANE_SANITIZED:-}" ]; then
  left_out "$memory_cases" "the sanitizers reserve memory of their own"
elif linux_only "$memory_cases"; then
  case_begin "a table larger than the memory there is"
  { echo hdr; million; } >in.inp
  opened in.inp
  failure "Out of memory reading file: in.inp"
  (
    ulimit -v 50000
    tool in.inp >"$case_dir/stdout" 2>"$case_dir/stderr"
  )
  verify $?

  # A new designator replaced a million times, by turns one too long for a slot and a short one,
  # leaves each long copy behind in the arena until the map reclaims it; it must, or they fill
  # any memory.
  case_begin "memory does not grow with replaced designators"
  { echo hdr; echo 'U1\\'; seq 1000000 | awk '{ if ($1 % 2) printf "N%099d\\\\\\\n", $1; else print "S\\\\\\" }'; } >in.inp
  complete in.inp U1 S
  (
    ulimit -v 50000
    tool in.inp >"$case_dir/stdout" 2>"$case_dir/stderr"
  )
  verify $?

  if [ ! -x /usr/bin/time ]; then
    left_out "memory follows the table, not the file" "/usr/bin/time is missing: apt-get install time"
  else
    case_begin "memory follows the table, not the file"
    { echo hdr; million; } >small.inp
    { echo hdr; for _ in 1 2 3 4 5 6; do million; done; } >large.inp
    peak() { /usr/bin/time -f '%M' "$tool_binary" "$1" 2>&1 >/dev/null | tail -n 1; }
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
fi

finish
