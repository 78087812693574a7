#!/usr/bin/env bash
# Inputs too large to keep as fixtures, made as the case runs: long lines, long designators, long
# runs of backslashes and a million designators.
source "$(dirname "$0")/lib.sh"

case_begin "a long line"
{
  printf 'hdr\nU1\\\\\nN\\'
  repeated 3000000 y
  printf '\\tail\\\\\\\n'
} >in.inp
complete in.inp U1 N
check in.inp

case_begin "a title line of tens of MiB"
{ repeated 40000000 x; printf '\\\\\\\n'; } >in.inp
complete in.inp
check in.inp

case_begin "a designator of tens of MiB"
{ printf 'hdr\n'; repeated 20000000 y; printf '\\\\\nN\\%s\\\\\\\n' "$(repeated 1000 z)"; } >in.inp
opened in.inp
progress "Closing Input file: in.inp"
heading
{ repeated 20000000 y; printf '    N%s' "$NL"; } | tee -a "$exp/tolvane.log" >>"$exp/tolvane.txt"
progress "Closing Output file: tolvane.txt"
check in.inp

case_begin "nothing but backslashes"
{ printf '\\\\\\\\\n\\\n\\\\\n\\\\\\\n'; repeated 1000000 '\\'; printf '\n'; repeated 3000001 '\\'; } >in.inp
complete in.inp
check in.inp

# A first token still arriving cannot be shrunk: the line is looked at again only each time it has
# doubled, or its time would grow with the square of its length (a 128 MiB token in 64 KiB reads:
# seconds instead of a fraction of one). Timed against a line of the same length whose middle is
# shrunk away, which takes linear time either way: the token may take some times as long, and a
# little more, but not seconds. The open group the token begins is never closed, so it adds
# nothing to the table.
if linux_only "a first token of 128 MiB in time linear in its length"; then
  case_begin "a first token of 128 MiB in time linear in its length"
  { printf 'hdr\nU\\'; repeated 134217728 y; printf '\n'; } >middle.inp
  { printf 'hdr\n'; repeated 134217728 y; printf '\n'; } >in.inp
  complete in.inp
  seconds() { local start end; start=$(date +%s%N); "$@" >/dev/null 2>&1; end=$(date +%s%N); echo $(((end - start) / 1000000)); }
  middle_ms=$(seconds "$tool_binary" middle.inp)
  token_ms=$(timeout 120 bash -c "$(declare -f seconds); seconds \"$tool_binary\" in.inp")
  rm middle.inp
  "$tool_binary" in.inp >"$case_dir/stdout" 2>"$case_dir/stderr"
  status=$?
  # Bounded loosely, for a machine that other tests share: the line whose time grows with the
  # square of its length took over 6 seconds here, the linear one about 0.3.
  if [ "${token_ms:-120000}" -gt $((10 * middle_ms + 2500)) ]; then
    echo "  the token took ${token_ms:-over 120000} ms, a line as long ${middle_ms} ms"
    status=99
  fi
  verify $status
fi

# The record file is read 64 KiB at a time: a title of 65 524 bytes puts byte 65 536 right after
# the third line's last byte.
case_begin "CR LF split across a 64 KiB read edge"
{ repeated 65524 T; printf '\nU1\\\\\nU7\\\\\\\r\nR1\\\\\r\nR2\\\\\\\r\n'; } >in.inp
complete in.inp R1 R2 U1 U7
check in.inp

case_begin "0x1A as the first byte of the second 64 KiB read"
{ repeated 65524 T; printf '\nU1\\\\\nU2\\\\\\\n\032U3\\\\\\\n'; } >in.inp
if [ "$target" = windows ]; then
  complete in.inp U1 U2
else
  complete in.inp U1 '\x1aU3'
fi
check in.inp

case_begin "a million distinct old designators"
{ echo hdr; million; } >in.inp
opened in.inp
progress "Closing Input file: in.inp"
heading
seq 0 999999 | awk -v nl="$NL" '{ printf "R%07d    N%07d%s", $1, $1, nl }' | tee -a "$exp/tolvane.log" >>"$exp/tolvane.txt"
progress "Closing Output file: tolvane.txt"
check in.inp

finish
