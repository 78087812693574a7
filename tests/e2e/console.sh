#!/usr/bin/env bash
# The standard streams: a console that goes away or was never there costs no file; a console
# stream that is the record file, the log or the table (by redirection or a link) gets no
# messages, so that the file is not a mixture of two writers; and the record file may come
# through standard input.
source "$(dirname "$0")/lib.sh"

records() { input "$1" hdr 'U1\\' 'U2\\\'; }

# The table and the log as one file: the table is not opened, so neither overwrites the other.
case_begin "the table is a link to the log"
records in.inp
ln -s tolvane.log tolvane.txt
progress "Opening Input file: in.inp"
failure "Failed to open file: tolvane.txt"
cp "$exp/tolvane.log" "$exp/tolvane.txt"
check in.inp

case_begin "the log is a link to the table"
records in.inp
printf 'old table' >tolvane.txt
ln -s tolvane.txt tolvane.log
progress "Opening Input file: in.inp"
failure "Failed to open file: tolvane.txt"
cp "$exp/tolvane.log" "$exp/tolvane.txt"
check in.inp

# Console streams redirected to the tool's files. On Linux by bash; under Wine by Wine's cmd,
# below, since Wine cannot tell which file a standard handle it made from a Unix descriptor is
# (GetFileInformationByHandle fails on it).
if linux_only "redirections by bash, hard links, /proc, closed descriptors and /dev/stdin"; then
  case_begin "standard output is the log"
  records in.inp
  complete in.inp U1 U2
  not_captured stdout
  tool in.inp >tolvane.log 2>"$case_dir/stderr"
  verify $?

  case_begin "standard error is the log"
  records in.inp
  mkdir tolvane.txt
  progress "Opening Input file: in.inp"
  failure "Failed to open file: tolvane.txt"
  not_captured stderr
  tool in.inp >"$case_dir/stdout" 2>tolvane.log
  verify $?

  case_begin "standard output is the table"
  records in.inp
  complete in.inp U1 U2
  not_captured stdout
  tool in.inp >tolvane.txt 2>"$case_dir/stderr"
  verify $?

  case_begin "standard output appended to the record file"
  records in.inp
  unchanged in.inp
  complete in.inp U1 U2
  not_captured stdout
  tool in.inp >>in.inp 2>"$case_dir/stderr"
  verify $?

  case_begin "standard error appended to the record file"
  records in.inp
  unchanged in.inp
  mkdir tolvane.txt
  progress "Opening Input file: in.inp"
  failure "Failed to open file: tolvane.txt"
  not_captured stderr
  tool in.inp >"$case_dir/stdout" 2>>in.inp
  verify $?

  case_begin "the table is a hard link to the log"
  records in.inp
  printf 'old log' >tolvane.log
  ln tolvane.log tolvane.txt
  progress "Opening Input file: in.inp"
  failure "Failed to open file: tolvane.txt"
  cp "$exp/tolvane.log" "$exp/tolvane.txt"
  check in.inp

  case_begin "standard error is the table"
  opened /proc/self/mem
  failure "Failed to read file: /proc/self/mem"
  not_captured stderr
  tool /proc/self/mem >"$case_dir/stdout" 2>tolvane.txt
  verify $?

  # A run that fails before creating its files leaves them as they are: a console stream that is
  # one of them takes no message either.
  case_begin "standard error appended to the table, the record file missing"
  existing tolvane.txt "OLDTXT$NL"
  failure "Unable to open file: nope.inp"
  not_captured stderr
  tool nope.inp >"$case_dir/stdout" 2>>tolvane.txt
  verify $?

  case_begin "standard error appended to the table, no argument"
  existing tolvane.txt "OLDTXT$NL"
  frame "Usage: tolvane tolvane.inp" >"$exp/tolvane.log"
  printf '%s' "$NL" >>"$exp/tolvane.log"
  echo 1 >"$exp/status"
  not_captured stderr
  tool >"$case_dir/stdout" 2>>tolvane.txt
  verify $?

  case_begin "standard error appended to the table, the record file is the log"
  existing tolvane.log "$(printf 'hdr\nU1\\\\\nU2\\\\\\\n')"
  existing tolvane.txt "OLDTXT$NL"
  echo 1 >"$exp/status"
  not_captured stderr
  tool tolvane.log >"$case_dir/stdout" 2>>tolvane.txt
  verify $?

  # A terminal is no file on disk: the messages it shows mix with nothing, so they are shown even
  # when the terminal is the record file too. The terminal shows each LF as CR LF. A chroot or
  # container without /dev/pts makes no pseudo-terminal.
  if ! script -qec true /dev/null >/dev/null 2>&1; then
    left_out "the record file is the terminal that shows the messages" "no pseudo-terminal can be made here"
  else
    case_begin "the record file is the terminal that shows the messages"
    complete /dev/stdin
    sed 's/$/\r/' "$exp/stdout" >"$exp/terminal" && mv "$exp/terminal" "$exp/stdout"
    printf '\004' | script -qec "$tool_binary /dev/stdin" /dev/null >"$case_dir/stdout"
    verify $?
  fi

  case_begin "standard output closed by its reader"
  records parts.inp
  complete parts.inp U1 U2
  not_captured stdout
  tool parts.inp 2>"$case_dir/stderr" | head -c1 >/dev/null
  verify "${PIPESTATUS[0]}"

  # A descriptor closed at start goes to the next file opened: the record file or the log.
  case_begin "standard output closed at start"
  records parts.inp
  complete parts.inp U1 U2
  not_captured stdout
  tool parts.inp 2>"$case_dir/stderr" >&-
  verify $?

  case_begin "standard input and output closed at start"
  records parts.inp
  complete parts.inp U1 U2
  not_captured stdout
  tool parts.inp 2>"$case_dir/stderr" <&- >&-
  verify $?

  case_begin "standard error closed at start, the record file missing"
  existing tolvane.txt "keep"
  failure "Unable to open file: none.inp"
  not_captured stderr
  tool none.inp >"$case_dir/stdout" 2>&-
  verify $?

  case_begin "input from a file redirected into standard input"
  records in.inp
  complete /dev/stdin U1 U2
  tool /dev/stdin <in.inp >"$case_dir/stdout" 2>"$case_dir/stderr"
  verify $?

  case_begin "input from a pipe"
  records in.inp
  complete /dev/stdin U1 U2
  cat in.inp | tool /dev/stdin >"$case_dir/stdout" 2>"$case_dir/stderr"
  verify "${PIPESTATUS[1]}"
fi

# The same redirections made by a Windows shell, Wine's cmd, which gives the tool Windows file
# handles as Windows does. A redirection to the log leaves the tool unable to hold it, whatever
# the shell shares: the log is opened for writing shared for reading only, which Windows refuses
# while any other handle can write the file. The table is opened shared, so there the shell's
# sharing decides: cmd shares its target for reading only, so the table cannot be created; a shell
# that shared writing too would give a run whose messages to that stream are muted. Appending to
# the record file, which the tool only reads, leaves it as it was, the stream muted.
if [ "$target" = windows ]; then
  # through_cmd ARGS: runs the tool through cmd, ARGS holding the arguments and redirections;
  # what cmd itself prints is taken as the tool's standard output and error.
  through_cmd() {
    cp "$tool_binary" tolvane.exe
    $emulator cmd /c "tolvane.exe $1" </dev/null >"$case_dir/stdout" 2>"$case_dir/stderr"
    verify $?
  }

  case_begin "standard output is the log, by cmd"
  records in.inp
  printf 'Failed to open log file: tolvane.log%s' "$NL" >"$exp/stderr"
  echo 1 >"$exp/status"
  through_cmd "in.inp > tolvane.log"

  case_begin "standard error is the log, by cmd"
  records in.inp
  echo 1 >"$exp/status"
  through_cmd "in.inp 2> tolvane.log"

  case_begin "standard output is the table, by cmd"
  records in.inp
  progress "Opening Input file: in.inp"
  failure "Failed to open file: tolvane.txt"
  : >"$exp/stdout"
  : >"$exp/tolvane.txt"
  through_cmd "in.inp > tolvane.txt"

  case_begin "standard output appended to the record file, by cmd"
  records in.inp
  unchanged in.inp
  complete in.inp U1 U2
  : >"$exp/stdout"
  through_cmd "in.inp >> in.inp"

  case_begin "standard error appended to the record file, by cmd"
  records in.inp
  unchanged in.inp
  mkdir tolvane.txt
  progress "Opening Input file: in.inp"
  failure "Failed to open file: tolvane.txt"
  : >"$exp/stderr"
  through_cmd "in.inp 2>> in.inp"

  case_begin "standard error appended to the table, the record file missing, by cmd"
  existing tolvane.txt "OLDTXT$NL"
  failure "Unable to open file: nope.inp"
  : >"$exp/stderr"
  through_cmd "nope.inp 2>> tolvane.txt"

  case_begin "standard error appended to the table, the record file is the log, by cmd"
  existing tolvane.log "$(printf 'hdr\nU1\\\\\nU2\\\\\\\n')"
  existing tolvane.txt "OLDTXT$NL"
  echo 1 >"$exp/status"
  through_cmd "tolvane.log 2>> tolvane.txt"
fi

finish
