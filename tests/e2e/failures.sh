#!/usr/bin/env bash
# Every way a run can fail but for the record file being one of the tool's own files (own_files.sh)
# and limits of the process (limits.sh), each with what the console, both files and the status
# must then be. All run on both platforms but where only Linux can bring the failure about.
# Failures that no file system brings about on both (closing a file, running out of memory while
# the table is ordered, the last-resort handler) are driven at unit level, in
# tests/main/driver_test.cpp.
source "$(dirname "$0")/lib.sh"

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

if linux_only; then # /proc
  case_begin "read error on the input"
  opened /proc/self/mem
  failure "Failed to read file: /proc/self/mem"
  check /proc/self/mem
fi

finish
