#!/usr/bin/env bash
# The standard streams: a console that goes away or was never there costs no file, and the
# record file may come through standard input.
source "$(dirname "$0")/lib.sh"

if linux_only; then # closed descriptors and /dev/stdin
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

finish
