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

if linux_only; then # links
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
linux_only && log_names+=('a symbolic link' 'a hard link')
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

finish
