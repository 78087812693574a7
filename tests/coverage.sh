#!/usr/bin/env bash
# Coverage of the tool's sources by every test: run after `cmake --workflow --preset coverage`.
# Prints lcov's summary and per-file table for src/, then every line of src/ that no test ran, and
# fails if there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/coverage
info=$build/coverage.info
lcov --quiet --rc lcov_branch_coverage=1 --capture --directory "$build" --output-file "$info.all"
# The counters of the runs made as another user, written aside under the build's own path: each
# beside a copy of its notes file, then merged in.
aside=$build-counters-aside
if [ -n "$(find "$aside" -name '*.gcda' 2>/dev/null | head -n 1)" ]; then
  find "$aside" -name '*.gcda' | while read -r counters; do
    notes=${counters#"$aside"}
    cp "${notes%.gcda}.gcno" "${counters%.gcda}.gcno"
  done
  lcov --quiet --rc lcov_branch_coverage=1 --capture --directory "$aside" --output-file "$info.aside"
  lcov --quiet --rc lcov_branch_coverage=1 --add-tracefile "$info.all" --add-tracefile "$info.aside" \
    --output-file "$info.all"
fi
lcov --quiet --rc lcov_branch_coverage=1 --extract "$info.all" "$PWD/src/*" --output-file "$info"
lcov --rc lcov_branch_coverage=1 --summary "$info"
lcov --rc lcov_branch_coverage=1 --list "$info"
echo "Lines of src/ that no test ran:"
unrun=$(awk -F'[:,]' '/^SF:/ { file = $2 } /^DA:/ && $3 == 0 { print file ":" $2 }' "$info" | sed "s|$PWD/||")
[ -z "$unrun" ] && echo "  none" && exit 0
echo "$unrun" | while IFS=: read -r file line; do
  printf '  %s:%s: %s\n' "$file" "$line" "$(sed -n "${line}p" "$file" | sed 's/^ *//')"
done
# Every line runs in some test: a line that none runs fails the build, to be tested or removed.
exit 1
