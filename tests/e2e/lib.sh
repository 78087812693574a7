# Shared by the end-to-end groups: each case runs the real tolvane binary in a fresh directory and
# compares its standard output, standard error, tolvane.log, tolvane.txt and exit status byte for
# byte. A group script sources this file, writes its cases and ends with `finish`.
#
#   GROUP.sh TOOL EXAMPLES_DIR
#
# TOLVANE_TARGET=windows expects CR LF for every newline the tool writes and Windows' reading
# rules; TOLVANE_EMULATOR names a program to run the tool through (wine).
set -u

tool_binary=$(realpath "$1")
examples=$(realpath "$2")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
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
# complete_from PATH TABLE: a whole run on PATH that yields the rows of TABLE (LF line ends).
complete_from() {
  opened "$1"
  progress "Closing Input file: $1"
  heading
  rows_from "$2"
  progress "Closing Output file: tolvane.txt"
}
# existing FILE TEXT: FILE is there before the run, and the run must leave it as it is.
existing() { printf '%s' "$2" >"$1"; printf '%s' "$2" >"$exp/$1"; }
no_log() { rm -f "$exp/tolvane.log"; }
# unchanged FILE: FILE, as it is now, must be so after the run too.
unchanged() { mkdir -p "$exp/files"; cp "$1" "$exp/files/$1"; }
# expect_file FILE: the working directory must hold FILE with what standard input holds.
expect_file() { mkdir -p "$exp/files"; cat >"$exp/files/$1"; }
# not_captured STREAM: the run's stdout or stderr goes elsewhere than the case's capture.
not_captured() { rm -f "$exp/$1"; }
# input FILE LINE...: an input file of these lines, each ended by LF, taken literally.
input() {
  local file=$1
  shift
  printf '%s\n' "$@" >"$file"
}
# repeated N TEXT: TEXT written N times, quickly.
repeated() { head -c "$1" /dev/zero | tr '\0' "$2"; }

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
tool() { $emulator "$tool_binary" "$@"; }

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
  if [ -d "$exp/files" ]; then
    for file in "$exp/files"/*; do
      compare "$(basename "$file")" "$file" "$case_dir/work/$(basename "$file")" || ok=1
    done
  fi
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

# left_out WHAT WHY: cases that cannot run here, named in the group's summary.
not_run=()
left_out() { not_run+=("$1 ($2)"); }
# linux_only WHAT: whether Linux-only cases run here; where they cannot, they are named as left out.
linux_only() {
  [ "$target" = linux ] && return 0
  left_out "$1" "Linux only"
  return 1
}

# A million distinct old designators, each with its new one.
million() { seq 0 999999 | awk '{ printf "R%07d\\\\\nN%07d\\\\\\\n", $1, $1 }'; }

# finish: the group's summary, naming the cases left out; fails the group if any case failed. Only
# a group none of whose cases ran says so in the words CTest takes for a skip.
finish() {
  local what
  for what in "${not_run[@]}"; do echo "not run on $target: $what"; done
  if [ "$cases" -eq 0 ]; then
    echo "Skipped: no case of this group runs on $target"
    return 0
  fi
  echo "$((cases - failures)) passed, $failures failed"
  [ "$failures" -eq 0 ]
}
