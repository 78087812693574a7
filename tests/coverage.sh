#!/usr/bin/env bash
# Coverage of the tool's sources by every test: run after `cmake --workflow --preset coverage`.
# Prints lcov's summary and per-file table for src/, then every line of src/ that no test ran.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/coverage
info=$build/coverage.info
lcov --quiet --rc lcov_branch_coverage=1 --capture --directory "$build" --output-file "$info.all"
lcov --quiet --rc lcov_branch_coverage=1 --extract "$info.all" "$PWD/src/*" --output-file "$info"
lcov --rc lcov_branch_coverage=1 --summary "$info"
lcov --rc lcov_branch_coverage=1 --list "$info"
echo "Lines of src/ that no test ran:"
awk -F'[:,]' '/^SF:/ { file = $2 } /^DA:/ && $3 == 0 { print file ":" $2 }' "$info" |
  sed "s|$PWD/||" | while IFS=: read -r file line; do
    printf '  %s:%s: %s\n' "$file" "$line" "$(sed -n "${line}p" "$file" | sed 's/^ *//')"
  done
