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

# The log of an earlier, longer run is replaced whole: none of its tail stays after this run's.
case_begin "no argument"
existing tolvane.txt "keep"
repeated 200 x >tolvane.log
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

# Standard output and standard error in one file: each message is flushed as it is written, so
# the progress before a failure stands before it.
case_begin "output cannot be created, standard output and standard error merged"
input parts.inp hdr 'U1\\' 'U2\\\'
mkdir tolvane.txt
progress "Opening Input file: parts.inp"
failure "Failed to open file: tolvane.txt"
cat "$exp/stderr" >>"$exp/stdout"
not_captured stderr
tool parts.inp >"$case_dir/stdout" 2>&1
verify $?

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

# A device that fills in the middle of a row: the row's start is cut off again, so the table ends
# at its last whole row. A file system of one page (4096 bytes), mounted where only this run sees
# it, holds 273 rows of 15 bytes and one byte of the 274th.
if [ "$(id -u)" -ne 0 ]; then
  left_out "a table that fills its device in the middle of a row" "mounting a small file system needs root"
elif ! unshare -m true 2>/dev/null; then
  left_out "a table that fills its device in the middle of a row" "mounting a small file system needs a mount namespace of its own, which unshare -m could not make"
elif linux_only "a table that fills its device in the middle of a row"; then
  case_begin "a table that fills its device in the middle of a row"
  { echo hdr; seq 1000 1399 | awk '{ printf "R%d\\\\\nN%d\\\\\\\n", $1, $1 }'; } >in.inp
  mkdir small
  ln -s small/table tolvane.txt
  opened in.inp
  progress "Closing Input file: in.inp"
  heading
  seq 1000 1273 | awk -v nl="$NL" '{ printf "R%d    N%d%s", $1, $1, nl }' >>"$exp/tolvane.log"
  failure "Failed to write file: tolvane.txt"
  seq 1000 1272 | awk -v nl="$NL" '{ printf "R%d    N%d%s", $1, $1, nl }' >"$exp/tolvane.txt"
  # The table is taken off the small file system before it goes, and compared in the link's place.
  unshare -m bash -c 'mount -t tmpfs -o size=4096 tmpfs small || exit 2; "$@"; status=$?; cp small/table "$0"; exit $status' \
    "$case_dir/table" $emulator "$tool_binary" in.inp >"$case_dir/stdout" 2>"$case_dir/stderr"
  status=$?
  rm tolvane.txt && mv "$case_dir/table" tolvane.txt
  verify $status
fi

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

if linux_only "read error on the input (/proc)"; then
  case_begin "read error on the input"
  opened /proc/self/mem
  failure "Failed to read file: /proc/self/mem"
  check /proc/self/mem
fi

finish
