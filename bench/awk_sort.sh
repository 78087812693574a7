#!/bin/sh
# The same job as tolvane, as a user might script it with awk and sort: writes tolvane.txt.
#   awk_sort.sh RECORD-FILE
LC_ALL=C awk '
  function first_token(s) { sub(/^\\+/, "", s); sub(/\\.*/, "", s); return s }
  NR == 1 { next }
  {
    sub(/\r$/, "")
    n = length($0)
    if (n < 3) next
    if (substr($0, n - 1) != "\\\\") {
      if (!open) { open = 1; group = first_token($0) }
      next
    }
    name = open ? group : first_token($0)
    open = 0
    if (substr($0, n - 2, 1) != "\\") old = name
    else if (name != "") table[old] = name
  }
  END { for (k in table) print k "    " table[k] }
' "$1" | LC_ALL=C sort >tolvane.txt
