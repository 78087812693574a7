#!/usr/bin/env bash
# The record file is one of the tool's own files, by any name or link: creating that file would
# empty it before a byte was read, so the run stops with the files as they were.
source "$(dirname "$0")/lib.sh"

same_names=(tolvane.txt ./tolvane.txt)
[ "$target" = windows ] && same_names+=(TOLVANE.TXT '.\tolvane.txt')
for path in "${same_names[@]}"; do
  case_begin "input is the output file, as $path"
  existing tolvane.txt "$(printf 'hdr\nU1\\\\\nU2\\\\\\\n')"
  progress "Opening Input file: $path"
  failure "Input and output are the same file: tolvane.txt"
  check "$path"
done

if linux_only "input is the output file, by symlink and by hard link"; then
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
fi

# full_path NAME: NAME in the working directory, spelled from the root as the tool sees it.
full_path() {
  if [ "$target" = windows ]; then printf 'Z:%s\\%s' "$(pwd | tr / '\\')" "$1"; else printf '%s/%s' "$PWD" "$1"; fi
}

# Creating the log must not empty the record file when that is the log itself.
log_names=(tolvane.log ./tolvane.log 'a full path')
[ "$target" = windows ] && log_names+=(TOLVANE.LOG '.\tolvane.log')
linux_only "input is the log, as a symbolic link and as a hard link" && log_names+=('a symbolic link' 'a hard link')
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

# first_run_reading: a first run on the FIFO slow.inp, in the background, that must pair U1 with
# U2; it has read its first records and waits, reading, for the rest (finish_first_run). Bounded,
# so that a run that never opens the FIFO fails the case instead of hanging it.
first_run_reading() {
  mkfifo slow.inp
  complete slow.inp U1 U2
  timeout 30 $emulator "$tool_binary" slow.inp >"$case_dir/stdout" 2>"$case_dir/stderr" &
  first=$!
  exec 3>slow.inp
  printf 'hdr\nU1\\\\\n' >&3
  for _ in $(seq 200); do
    grep -q 'Reading Input file' tolvane.log 2>/dev/null && break
    sleep 0.05
  done
}
# wait_for_held_log: waits, for ten seconds at most, until the system lists a lock on tolvane.log
# (a run that holds nothing never gets one). Looked up rather than tried: a lock taken to try
# would itself be one the run could meet. Linux only.
wait_for_held_log() {
  for _ in $(seq 200); do
    [ -e tolvane.log ] && grep -q ":$(stat -c %i tolvane.log) " /proc/locks && break
    sleep 0.05
  done
}
# finish_first_run: the rest of the first run's records; then compares everything.
finish_first_run() {
  printf 'U2\\\\\\\n' >&3
  exec 3>&-
  wait "$first"
  verify $?
}
# second_run_refused: a second run, on second.inp, meanwhile: it must be refused and create
# nothing, with the log-held message alone on the console.
second_run_refused() {
  input second.inp hdr 'R1\\' 'R2\\\'
  tool second.inp >second.out 2>second.err
  echo $? >second.status
  : | expect_file second.out
  printf 'Failed to open log file: tolvane.log%s' "$NL" | expect_file second.err
  echo 1 | expect_file second.status
}

# Two runs at once in one directory: the second finds the log held by the first and stops before
# touching either file, even with its standard error appended to the log; the first ends as if it
# had been alone. The first reads a FIFO, so that it waits, holding the log, until the second has
# run.
case_begin "a second run while the first holds the log"
first_run_reading
second_run_refused
# Nor does its message go into the first run's log when standard error is appended to it (where
# the first run's later lines would overwrite it, so the log is compared at once).
if linux_only "a second run's standard error appended to the log the first holds (a bash redirection)"; then
  cp tolvane.log "$case_dir/log.before"
  tool second.inp >third.out 2>>tolvane.log
  echo $? >third.status
  cmp -s "$case_dir/log.before" tolvane.log && echo "the log as it was" >third.log || echo "the log changed" >third.log
  : | expect_file third.out
  echo 1 | expect_file third.status
  echo "the log as it was" | expect_file third.log
fi
finish_first_run

# Two folders that share one table (a link from A's tolvane.txt to this folder's): a run in A
# while this folder's run reads finds the table held, fails as for a table it cannot create, and
# leaves the table as it was; the first run then ends as if it had been alone.
shared_table_links=(symlink hardlink)
for how in "${shared_table_links[@]}"; do
  case_begin "a table shared with another folder by a $how, while a run there writes it"
  first_run_reading
  mkdir A
  case $how in
    symlink) ln -s ../tolvane.txt A/tolvane.txt ;;
    hardlink) ln tolvane.txt A/tolvane.txt ;;
  esac
  input A/second.inp hdr 'R1\\' 'R2\\\'
  (cd A && tool second.inp >../second.out 2>../second.err)
  echo $? >second.status
  cp tolvane.txt table.meanwhile
  cp A/tolvane.log second.log
  frame "Opening Input file: second.inp" | expect_file second.out
  frame "Failed to open file: tolvane.txt" | expect_file second.err
  { frame "Opening Input file: second.inp"; frame "Failed to open file: tolvane.txt"; } | expect_file second.log
  echo 1 | expect_file second.status
  : | expect_file table.meanwhile
  finish_first_run
done

# Held from the very start: a first run that waits to open its record file (a FIFO with no writer
# yet) already holds the log, so a second run started meanwhile is refused and both files stay as
# they were; the first then runs to its end.
if [ "$target" != linux ]; then
  left_out "a second run while the first waits to open its record file" \
    "Wine opens a FIFO without waiting for a writer; the order of opens is checked below instead"
else
  case_begin "a second run while the first waits to open its record file"
  mkfifo slow.inp
  printf 'old log' >tolvane.log
  printf 'old table' >tolvane.txt
  complete slow.inp U1 U2
  # Every wait bounded, so that a run that never opens the FIFO fails the case instead of hanging it.
  timeout 30 "$tool_binary" slow.inp >"$case_dir/stdout" 2>"$case_dir/stderr" &
  first=$!
  wait_for_held_log
  second_run_refused
  cat tolvane.log tolvane.txt >meanwhile
  timeout 10 bash -c 'printf "hdr\nU1\\\\\\\\\nU2\\\\\\\\\\\\\n" >slow.inp'
  wait $first
  first_status=$?
  printf 'old logold table' | expect_file meanwhile
  verify $first_status
fi

# Wine opens a FIFO without waiting for a writer, so there the order is seen where the tool meets
# the system: the log is held (opened for writing, shared for reading only, kept as it is) before
# the record file is opened.
if [ "$target" = windows ]; then
  case_begin "the log is held before the record file is opened"
  input in.inp hdr 'U1\\' 'U2\\\'
  complete in.inp U1 U2
  WINEDEBUG=trace+file tool in.inp >"$case_dir/stdout" 2>trace
  status=$?
  grep -o 'CreateFileW L"\(tolvane.log\|in.inp\)" [A-Z_ ]*creation [0-9]' trace | grep -v QUERY_ACCESS >opens
  printf '%s\n' 'CreateFileW L"tolvane.log" GENERIC_WRITE FILE_SHARE_READ  creation 4' \
    'CreateFileW L"in.inp" GENERIC_READ FILE_SHARE_READ FILE_SHARE_WRITE  creation 3' | expect_file opens
  verify $status
fi

# A folder that cannot be held (one its user can write but not read, mode 0300) leaves the log's
# own hold, which goes with its name. A first run waits to open its record file (a FIFO); the log
# it holds is renamed meanwhile, and a second run completes in the folder. The first run, once its
# record file opens, finds its log no longer named tolvane.log: it fails, emptying neither the
# renamed log (an earlier run's) nor the second run's table. As root any folder opens, so the runs
# are made as nobody.
if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null; then
  left_out "a log renamed while its run waits, in a folder that cannot be held" "runs as nobody: needs root and setpriv"
elif linux_only "a log renamed while its run waits, in a folder that cannot be held"; then
  case_begin "a log renamed while its run waits, in a folder that cannot be held"
  # A coverage build writes its counters at exit, where nobody cannot: elsewhere, for these runs.
  mkdir -m 1777 "$root/counters"
  # Nor may nobody reach the build folder (under a home folder of mode 0700, say): a copy of the
  # tool in the case's own folder runs instead.
  install -m 755 "$tool_binary" "$root/tolvane-for-nobody"
  as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups env GCOV_PREFIX="$root/counters" "$@"; }
  chmod 755 "$root" "$case_dir"
  mkfifo slow.inp
  input second.inp hdr 'R1\\' 'R2\\\'
  printf 'old log' >tolvane.log
  chown -R 65534:65534 .
  chmod 0300 .
  timeout 30 setpriv --reuid=65534 --regid=65534 --clear-groups env GCOV_PREFIX="$root/counters" \
    "$root/tolvane-for-nobody" slow.inp >"$case_dir/stdout" 2>"$case_dir/stderr" &
  first=$!
  wait_for_held_log
  mv tolvane.log tolvane.log.1
  as_nobody "$root/tolvane-for-nobody" second.inp >second.out 2>/dev/null
  echo $? >second.status
  timeout 10 bash -c 'printf "hdr\nU1\\\\\\\\\nU2\\\\\\\\\\\\\n" >slow.inp'
  wait $first
  first_status=$?
  chmod 0700 .
  # What the folder must hold is the second run's: its log and table.
  complete second.inp R1 R2
  mv "$exp/stdout" "$case_dir/second.expected"
  expect_file second.out <"$case_dir/second.expected"
  : >"$exp/stdout"
  echo 0 | expect_file second.status
  printf 'old log' | expect_file tolvane.log.1
  failure_console_only "Failed to write file: tolvane.log"
  verify $first_status
  # The counters these runs wrote aside, for the coverage report to merge.
  if [ -n "${TOLVANE_COUNTERS_ASIDE:-}" ]; then
    rm -rf "$TOLVANE_COUNTERS_ASIDE" && mkdir -p "$TOLVANE_COUNTERS_ASIDE" && cp -R "$root/counters/." "$TOLVANE_COUNTERS_ASIDE/"
  fi
fi

# Standard output becomes the table while the run waits to open its record file (a FIFO): a
# link made meanwhile from tolvane.txt to the file standard output writes. The table, once held,
# is known for the console stream it is, which then takes no message: the table holds its rows
# alone, and the log every message.
if linux_only "standard output made the table while the run waits"; then
  case_begin "standard output made the table while the run waits"
  mkfifo slow.inp
  complete slow.inp U1 U2
  : >console.txt
  timeout 30 "$tool_binary" slow.inp >console.txt 2>"$case_dir/stderr" &
  first=$!
  wait_for_held_log
  ln console.txt tolvane.txt
  timeout 10 bash -c 'printf "hdr\nU1\\\\\\\\\nU2\\\\\\\\\\\\\n" >slow.inp'
  wait $first
  first_status=$?
  not_captured stdout
  mkdir -p "$exp/files" && cp "$exp/tolvane.txt" "$exp/files/console.txt"
  verify $first_status
fi

# The log renamed after the first check, while the run writes its first message (its standard
# output a full pipe, which holds it there): the run fails before creating the table.
if linux_only "the log renamed before the table is created"; then
  case_begin "the log renamed before the table is created"
  input in.inp hdr 'U1\\' 'U2\\\'
  printf 'old log' >tolvane.log
  mkfifo out.fifo
  exec 4<>out.fifo 5<out.fifo
  # Filled until a write would wait; the filler is NUL bytes, which no message holds.
  dd if=/dev/zero of=/dev/fd/4 bs=4096 count=64 oflag=nonblock 2>/dev/null
  timeout 30 "$tool_binary" in.inp >out.fifo 2>"$case_dir/stderr" &
  first=$!
  exec 4>&-
  for _ in $(seq 200); do
    [ ! -s tolvane.log ] && break
    sleep 0.05
  done
  mv tolvane.log renamed.log
  tr -d '\0' <&5 >"$case_dir/stdout"
  exec 5<&-
  wait $first
  first_status=$?
  rm out.fifo
  no_log
  frame "Opening Input file: in.inp" >"$exp/stdout"
  frame "Opening Input file: in.inp" | expect_file renamed.log
  failure_console_only "Failed to write file: tolvane.log"
  verify $first_status
fi

# The folder is held, not only the log: once the log's name is removed or renamed while a first
# run works, a second run is still refused and creates nothing, and the first, whose files are no
# longer the folder's, ends in failure rather than reporting a table no one will find. The first
# waits in its reading (a FIFO), its table created.
if linux_only "the log's or both files' names changed while a first run works (Windows lets no one remove or rename a held log)"; then
  for change in 'the log removed' 'the log renamed' 'both files removed'; do
    case_begin "a second run after $change while the first works"
    first_run_reading
    case $change in
      'the log removed')
        rm tolvane.log
        no_log
        failure_console_only "Failed to write file: tolvane.log"
        ;;
      'the log renamed')
        mv tolvane.log old.log
        expect_file old.log <"$exp/tolvane.log"
        no_log
        failure_console_only "Failed to write file: tolvane.log"
        ;;
      'both files removed')
        rm tolvane.log tolvane.txt
        no_log
        rm "$exp/tolvane.txt"
        failure_console_only "Failed to write file: tolvane.txt"
        ;;
    esac
    second_run_refused
    finish_first_run
  done
fi

finish
