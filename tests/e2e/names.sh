#!/usr/bin/env bash
# The command line: the record file's name as typed, whatever its characters, and the arguments
# after it ignored.
source "$(dirname "$0")/lib.sh"

case_begin "complete run, extra arguments ignored"
input parts.inp "first line U9\\\\" 'R2\\' 'C7\\\' 'R10\\' 'C8\\\' 'R1\\' 'C9\\\'
existing tolvane.txt "old table"
complete parts.inp R1 C9 R10 C8 R2 C7
check parts.inp more args

if [ "$target" = windows ]; then # backslash separators mean nothing special on Linux
  case_begin "input path with backslash separators"
  mkdir sub
  input sub/in.inp hdr 'U1\\' 'U2\\\'
  complete 'sub\in.inp' U1 U2
  check 'sub\in.inp'
fi

# A record file deep in a tree, its name over 300 characters: past Windows' classic path limit
# (260), where the system needs the name in its extended-length form. Messages show it as typed.
deep=$(printf 'a-folder-name-of-fifty-characters-for-a-deep-tree-%s/' 1 2 3 4 5 6)parts.inp
for spelling in relative rooted drive-letter; do
  [ "$spelling" = drive-letter ] && [ "$target" != windows ] && continue
  case_begin "a record file behind a name of over 300 characters, $spelling"
  mkdir -p "$(dirname "$deep")"
  input "$deep" hdr 'U1\\' 'U2\\\'
  case $spelling in
    relative) path=$deep ;;
    rooted) path=$PWD/$deep ;;
    drive-letter) path=Z:$(printf '%s' "$PWD/$deep" | tr / '\\') ;;
  esac
  complete "$path" U1 U2
  check "$path"
done

case_begin "input path with spaces"
input "my parts.inp" hdr 'U1\\' 'U2\\\'
complete "my parts.inp" U1 U2
check "my parts.inp"

# Names outside ASCII. Windows opens the name as typed and shows it in the ANSI code page (1252
# under Wine in a UTF-8 locale), with ? for each character that lacks, never a look-alike that
# names another file. Linux takes and shows the bytes.
shown() { if [ "$target" = windows ]; then printf '%s' "$2"; else printf '%s' "$1"; fi; }

case_begin "a name outside the code page beside its look-alike"
input 'Ωmega.inp' hdr 'U1\\' 'U2\\\'
input 'Omega.inp' hdr 'D1\\' 'D2\\\'
complete "$(shown 'Ωmega.inp' '?mega.inp')" U1 U2
check 'Ωmega.inp'

case_begin "a name in Chinese characters"
input '部品.inp' hdr 'U1\\' 'U2\\\'
complete "$(shown '部品.inp' '??.inp')" U1 U2
check '部品.inp'

case_begin "a missing name outside the code page beside its look-alike"
input 'Omissing.inp' hdr 'D1\\' 'D2\\\'
existing tolvane.txt "keep"
failure "Unable to open file: $(shown 'Ωmissing.inp' '?missing.inp')"
check 'Ωmissing.inp'

case_begin "a Latin-1 name"
input 'café.inp' hdr 'U1\\' 'U2\\\'
complete "$(shown 'café.inp' $'caf\xe9.inp')" U1 U2
check 'café.inp'

# A name may hold a newline (no Windows file name can, but a command line can): in messages each
# part of it is a line of its own, ended as every line is, CR LF on Windows.
case_begin "a missing record file whose name holds a newline"
existing tolvane.txt "keep"
failure "Unable to open file: two${NL}lines.inp"
check $'two\nlines.inp'

if linux_only "byte paths that only Linux gives the tests"; then
  case_begin "input path with bytes that are not UTF-8"
  path=$'parts \xe9\xff.inp'
  input "$path" hdr 'U1\\' 'U2\\\'
  complete "$path" U1 U2
  check "$path"

  case_begin "input path holding a newline"
  path=$'two\nlines.inp'
  input "$path" hdr 'U1\\' 'U2\\\'
  complete "$path" U1 U2
  check "$path"
fi

finish
