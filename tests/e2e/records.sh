#!/usr/bin/env bash
# Records to tables: each directory of records/ is a case, a record file `in.inp` and the table
# `tolvane.txt` (LF line ends) that a complete run on it writes; `tolvane.windows.txt`, where
# present, is the Windows build's table instead. The example in examples/ is one more case.
#
#   records.sh TOOL EXAMPLES_DIR [CASE]     CASE: run only the directory of that name
source "$(dirname "$0")/lib.sh"
only=${3:-}

# record_case NAME INPUT TABLE: a complete run on a copy of INPUT must write TABLE.
record_case() {
  [ -n "$only" ] && [ "$1" != "$only" ] && return 0
  case_begin "$1"
  cp "$2" in.inp
  complete_from in.inp "$3"
  # An earlier, longer table is replaced whole: none of its tail stays.
  repeated $(($(stat -c %s "$exp/tolvane.txt") + 64)) x >tolvane.txt
  check in.inp
}

for dir in "$here"/records/*/; do
  dir=${dir%/}
  table=$dir/tolvane.txt
  [ "$target" = windows ] && [ -e "$dir/tolvane.windows.txt" ] && table=$dir/tolvane.windows.txt
  record_case "$(basename "$dir")" "$dir/in.inp" "$table"
done
record_case example "$examples/parts.inp" "$examples/tolvane.txt"
if [ -n "$only" ] && [ "$cases" -eq 0 ]; then
  echo "FAILED: there is no record case named $only"
  exit 1
fi

finish
