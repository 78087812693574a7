#!/usr/bin/env bash
# What a console user types first: --help and --version (and /? on Windows) as the first argument
# are answered on standard output without touching a file, and --check checks (check.sh); every
# other first argument, however close to them, is a record file name.
source "$(dirname "$0")/lib.sh"

# The build's version, from its release facts, where the packages and the Windows version
# resource take it from too.
[ -r "${TOLVANE_RELEASE_FACTS:-}" ] || { echo "FAILED: TOLVANE_RELEASE_FACTS names no release facts file"; exit 1; }
# shellcheck source=/dev/null
version=$(source "$TOLVANE_RELEASE_FACTS" && echo "$TOLVANE_VERSION")

if [ "$target" = windows ]; then
  help_switch_line='  /?           the same as --help'
  folder='.\'
else
  help_switch_line=
  folder=./
fi
expected_help() {
  cat <<EOF
Usage: tolvane RECORD-FILE
       tolvane --check RECORD-FILE...
       tolvane --help
       tolvane --version
Turns a renumbering record into a sorted table of old and new reference
designators.

Reads RECORD-FILE and writes two files in the current directory:
  tolvane.txt  the table, a row a pair: old designator, four spaces, new one
  tolvane.log  a log of the run, with the table under a heading
A run replaces both, but leaves tolvane.txt as it was if it cannot open
RECORD-FILE. Progress goes to standard output, failures to standard error.
A run ignores any argument after RECORD-FILE.

  --check      check each RECORD-FILE named for what would make its table
               wrong, writing no file: each finding goes to standard output
               as FILE:LINE: warning: text, then a summary line for the file
  --help       show this help and exit
EOF
  [ -n "$help_switch_line" ] && printf '%s\n' "$help_switch_line"
  cat <<EOF
  --version    show the version and exit

A record file whose name begins with - is named with its folder: ${folder}--help

Exit status: 0 after a complete run, 1 after any failure. With --check:
0 when nothing is found, 1 when something is, 2 when a file cannot be checked.
EOF
}

# The help that the cases below expect, byte for byte, fits a console: ASCII, within 80 columns.
case_begin "the help is ASCII within 80 columns"
no_log
expected_help | LC_ALL=C awk '/[^ -~]/ || length > 80 { print "too wide or not ASCII: " $0 }' >"$case_dir/stdout"
verify 0

# answer_case KIND ARG...: the run answers KIND (help or version) on standard output and leaves
# the log and the table as they were.
answer_case() {
  local kind=$1
  shift
  existing tolvane.txt "old table"
  case $kind in
    help) expected_help | sed "s/\$/${NL%$'\n'}/" >"$exp/stdout" ;;
    version) printf 'tolvane %s%s' "$version" "$NL" >"$exp/stdout" ;;
    *) echo "FAILED: no answer $kind" && exit 1 ;;
  esac
  no_log
  check "$@"
}
# record_file_case FILE ARG...: FILE, which holds records, is read as the record file.
record_file_case() {
  local file=$1
  shift
  input "$file" hdr 'U1\\' 'U2\\\'
  complete "$file" U1 U2
  check "$@"
}

# what | arguments, first the one matched; "missing" is a record file that does not exist, the
# empty name among them (no option is empty, whatever the platform's help switch)
table=(
  'missing|'
  'missing||--help'
  'help|--help'
  'help|--help|x'
  'help|--help|--version'
  'version|--version'
  'version|--version|--help'
  'file|--HELP'
  'file|--hel'
  'file|--helpx'
  'file|-h'
  'file|--'
  'file|-V'
  'file|--Version'
  'file|x|--help'
  'file|--Check'
  'file|--checkx'
  'file|x|--check'
)
if [ "$target" = windows ]; then
  table+=('help|/?' 'help|/?|x')
else
  # A file name on Linux: a file `?` in a folder of the case's own, by a relative name, and one at
  # the root, where there is none.
  table+=('file|./?' 'missing|/?')
fi
for entry in "${table[@]}"; do
  # The | added keeps a last field that is empty.
  IFS='|' read -r -a fields <<<"$entry|"
  kind=${fields[0]}
  args=("${fields[@]:1}")
  case_begin "$kind: ${args[*]@Q}"
  case $kind in
    file) record_file_case "${args[0]}" "${args[@]}" ;;
    missing)
      existing tolvane.txt "keep"
      failure "Unable to open file: ${args[0]}"
      check "${args[@]}"
      ;;
    *) answer_case "$kind" "${args[@]}" ;;
  esac
done

# On Windows, /? is matched on the UTF-16 argument, not on the name the code page shows: /部 is
# shown as /? but is a file name (here one that does not exist).
if [ "$target" = windows ]; then
  case_begin "/部, shown as /?, is a record file name"
  existing tolvane.txt "keep"
  failure "Unable to open file: /?"
  check "/部"
fi

# No argument is still the usage failure, never the help: failures.sh holds that case.

# An answer that cannot be written is a failure, said on standard error.
for kind in help version; do
  case_begin "the $kind written to a full device"
  no_log
  failure_console_only "Failed to write standard output"
  tool "--$kind" >/dev/full 2>"$case_dir/stderr"
  verify $?
done

finish
