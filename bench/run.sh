#!/usr/bin/env bash
# Benchmarks a release build of tolvane side by side with the floors and with an awk + sort
# script, on synthetic inputs, and prints the ratios and peak memory against the goals.
#
#   bench/run.sh          (needs hyperfine, GNU time and valgrind; installs them when run as root)
#
# BENCH_DIR keeps the generated files (about 1.2 GB) there instead of a temporary directory.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
if ! command -v hyperfine >/dev/null || [ ! -x /usr/bin/time ] || ! command -v valgrind >/dev/null; then
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
    apt-get update -qq && apt-get install -y -qq hyperfine time valgrind >/dev/null
  fi
fi
for need in hyperfine /usr/bin/time valgrind python3 c++ cmake; do
  command -v "$need" >/dev/null || { echo "bench: $need is missing (apt-get install hyperfine time valgrind)" >&2; exit 1; }
done

if [ -n "${BENCH_DIR:-}" ]; then
  work=$BENCH_DIR
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

echo "== building"
(cd "$repo" && cmake --preset release >/dev/null && cmake --build --preset release >/dev/null)
tool=$repo/build/release/tolvane
c++ -O2 -std=c++20 "$here/gen.cpp" -o "$work/gen"
c++ -O2 -std=c++20 "$here/write_floor.cpp" -o "$work/write_floor"

echo "== generating inputs in $work"
"$work/gen" read 4000000 20000 >"$work/read.inp"     # ~100 MB, 8 M lines, CR LF
"$work/gen" read 2000000 20000 >"$work/read-half.inp"  # half of it, with the same table
"$work/gen" read 40000000 20000 >"$work/read10.inp"  # ten times that
"$work/gen" table 1000000 >"$work/table.inp"         # 1 M distinct old designators
: >"$work/empty.inp"
mkdir -p "$work/tolvane" "$work/awk" "$work/floor"
ls -l "$work"/*.inp

# Every run of the tool writes its table and log in a directory of its own; stdout is dropped.
run_tool() { echo "cd '$work/tolvane' && '$tool' '$work/$1' >/dev/null"; }

echo "== read-heavy: tolvane against wc -l and awk + sort"
hyperfine --warmup 1 --runs 7 --export-json "$work/read.json" \
  -n "wc -l" "wc -l '$work/read.inp'" \
  -n tolvane "$(run_tool read.inp)" \
  -n "awk + sort" "cd '$work/awk' && '$here/awk_sort.sh' '$work/read.inp'"
cmp "$work/tolvane/tolvane.txt" "$work/awk/tolvane.txt"

echo "== table-heavy: tolvane against the write-call floor"
hyperfine --warmup 1 --runs 10 --export-json "$work/table.json" \
  -n "write floor" "cd '$work/floor' && '$work/write_floor' 1000000" \
  -n tolvane "$(run_tool table.inp)"
cmp "$work/tolvane/tolvane.txt" "$work/floor/tolvane.txt"

echo "== scaling: ten times the input"
hyperfine --warmup 1 --runs 5 --export-json "$work/scale.json" \
  -n "1x" "$(run_tool read.inp)" \
  -n "10x" "$(run_tool read10.inp)"

echo "== peak memory"
peak() { (cd "$work/tolvane" && /usr/bin/time -f '%M' "$tool" "$work/$1" 2>&1 >/dev/null | tail -n 1); }
empty_kib=$(peak empty.inp)
read_kib=$(peak read.inp)
read10_kib=$(peak read10.inp)
table_kib=$(peak table.inp)

echo "== instructions per input line (callgrind: the same count on every run)"
# The difference between two read-heavy files with the same table, over the difference in their
# lines: the work of a line, without the work of starting up and writing the table.
instructions() {
  (cd "$work/tolvane" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$tool" "$work/$1" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
}
read_ir=$(instructions read.inp)
half_ir=$(instructions read-half.inp)
read_lines=$(wc -l <"$work/read.inp")
half_lines=$(wc -l <"$work/read-half.inp")
echo "read.inp: $read_ir instructions, $read_lines lines; read-half.inp: $half_ir, $half_lines"

python3 - "$work" "$empty_kib" "$read_kib" "$read10_kib" "$table_kib" "$read_ir" "$half_ir" "$read_lines" "$half_lines" <<'PY'
import json, sys
work, empty, read, read10, table, read_ir, half_ir, read_lines, half_lines = sys.argv[1], *map(int, sys.argv[2:])
per_line = (read_ir - half_ir) / (read_lines - half_lines)
def means(name):
    # Medians: on a shared machine a few runs are slowed by neighbours, which drags a mean.
    return {r["command"]: r["median"] for r in json.load(open(f"{work}/{name}.json"))["results"]}
r, t, s = means("read"), means("table"), means("scale")
# Table-heavy designators: R0000000 and N0000000, 16 bytes a pair.
per_pair = (table - empty) * 1024 / 1_000_000 - 16
rows = [
    ("read-heavy: tolvane / wc -l", r["tolvane"] / r["wc -l"], "<= 8", r["tolvane"] / r["wc -l"] <= 8),
    ("read-heavy: awk + sort / tolvane", r["awk + sort"] / r["tolvane"], ">= 25", r["awk + sort"] / r["tolvane"] >= 25),
    ("read-heavy: instructions per input line", per_line, "<= 80", per_line <= 80),
    ("table-heavy: tolvane / write floor", t["tolvane"] / t["write floor"], "<= 1.2", t["tolvane"] / t["write floor"] <= 1.2),
    ("scaling: 10x input / 1x input (time)", s["10x"] / s["1x"], "<= 11", s["10x"] / s["1x"] <= 11),
    ("peak memory, read-heavy (MiB)", read / 1024, "<= 6", read / 1024 <= 6),
    ("peak memory, read-heavy 10x (MiB)", read10 / 1024, "<= 6", read10 / 1024 <= 6),
    ("bytes per pair beyond designators, table-heavy", per_pair, "<= 80", per_pair <= 80),
]
print(f"\n{'measure (medians of the runs above)':50} {'value':>9}  goal")
for name, value, goal, ok in rows:
    print(f"{name:50} {value:9.2f}  {goal:7} {'met' if ok else 'MISSED'}")
print(f"\npeak memory on an empty input: {empty / 1024:.2f} MiB; table-heavy: {table / 1024:.2f} MiB")
PY
