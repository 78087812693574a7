#!/usr/bin/env bash
# Benchmarks a release build of tolvane side by side with the floors and with an awk + sort
# script, on synthetic inputs, and prints the ratios and peak memory against the goals. Where
# Wine and the mingw-w64 compiler are installed, it also times the Windows build under Wine
# against the Linux binary on the read-heavy file.
#
#   bench/run.sh [BASELINE]    (needs hyperfine, GNU time and valgrind; installs them when run as root)
#
# BASELINE, a tolvane binary built from another commit, is timed and counted beside this build
# in the same runs, so that a change is judged before and after in one run of the machine;
# BASELINE_EXE does the same for the Windows build. BENCH_DIR keeps the generated files (about
# 1.2 GB) there instead of a temporary directory.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
baseline=${1:+$(realpath "$1")}
baseline_exe=${BASELINE_EXE:+$(realpath "$BASELINE_EXE")}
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

mkdir -p "$work/baseline"

# Every run of the tool writes its table and log in a directory of its own; stdout is dropped.
run_tool() { echo "cd '$work/tolvane' && '$tool' '$work/$1' >/dev/null"; }
run_baseline() { echo "cd '$work/baseline' && '$baseline' '$work/$1' >/dev/null"; }
# beside NAME INPUT: hyperfine's arguments for the baseline on INPUT, when there is one.
beside() { [ -n "$baseline" ] && printf '%s\0' -n "$1" "$(run_baseline "$2")"; }

echo "== read-heavy: tolvane against wc -l and awk + sort"
mapfile -d '' extra < <(beside baseline read.inp)
hyperfine --warmup 1 --runs 7 --export-json "$work/read.json" \
  -n "wc -l" "wc -l '$work/read.inp'" \
  -n tolvane "$(run_tool read.inp)" \
  -n "awk + sort" "cd '$work/awk' && '$here/awk_sort.sh' '$work/read.inp'" "${extra[@]}"
cmp "$work/tolvane/tolvane.txt" "$work/awk/tolvane.txt"

echo "== table-heavy: tolvane against the write-call floor"
mapfile -d '' extra < <(beside baseline table.inp)
hyperfine --warmup 1 --runs 10 --export-json "$work/table.json" \
  -n "write floor" "cd '$work/floor' && '$work/write_floor' 1000000" \
  -n tolvane "$(run_tool table.inp)" "${extra[@]}"
cmp "$work/tolvane/tolvane.txt" "$work/floor/tolvane.txt"

echo "== --check against a run, on both files (its findings to /dev/null; status 1 for a finding)"
run_check() { echo "cd '$work/tolvane' && '$tool' --check '$work/$1' >/dev/null"; }
extra=()
[ -n "$baseline" ] && extra=(
  -n "baseline check, read-heavy" "cd '$work/baseline' && '$baseline' --check '$work/read.inp' >/dev/null"
  -n "baseline check, table-heavy" "cd '$work/baseline' && '$baseline' --check '$work/table.inp' >/dev/null")
hyperfine --warmup 1 --runs 7 -i --export-json "$work/check.json" \
  -n "run, read-heavy" "$(run_tool read.inp)" -n "check, read-heavy" "$(run_check read.inp)" \
  -n "run, table-heavy" "$(run_tool table.inp)" -n "check, table-heavy" "$(run_check table.inp)" "${extra[@]}"
{ "$tool" --check "$work/read.inp" || true; } | tail -n 1
{ "$tool" --check "$work/table.inp" || true; } | tail -n 1

echo "== scaling: ten times the input"
extra=()
[ -n "$baseline" ] && extra=(-n "baseline 1x" "$(run_baseline read.inp)" -n "baseline 10x" "$(run_baseline read10.inp)")
hyperfine --warmup 1 --runs 5 --export-json "$work/scale.json" \
  -n "1x" "$(run_tool read.inp)" \
  -n "10x" "$(run_tool read10.inp)" "${extra[@]}"

# The Windows build under Wine against the Linux binary, on the read-heavy file, by user time:
# Wine adds start-up work and about 0.25 us of its own user time to each write call, which
# Windows spends in its kernel.
windows=no
wine=/usr/lib/wine/wine64
if [ -x "$wine" ] && command -v x86_64-w64-mingw32-g++-posix >/dev/null && [ -d /usr/src/googletest ]; then
  echo "== read-heavy: the Windows build under Wine against the Linux binary"
  (cd "$repo" && cmake --preset windows >/dev/null && cmake --build --preset windows --target tolvane >/dev/null)
  export WINEPREFIX=$work/wine WINEDEBUG=-all
  mkdir -p "$WINEPREFIX" "$work/exe" "$work/baseline-exe"
  "$wine" wineboot </dev/null >/dev/null 2>&1
  "$(dirname "$wine")/wineserver" -p </dev/null >/dev/null 2>&1 || true
  extra=()
  [ -n "$baseline_exe" ] && extra=(-n "baseline .exe under Wine" "cd '$work/baseline-exe' && '$wine' '$baseline_exe' '$work/read.inp' >/dev/null")
  hyperfine --warmup 2 --runs 10 --export-json "$work/windows.json" \
    -n ".exe under Wine" "cd '$work/exe' && '$wine' '$repo/build/windows/tolvane.exe' '$work/read.inp' >/dev/null" \
    -n "Linux binary" "$(run_tool read.inp)" "${extra[@]}"
  "$(dirname "$wine")/wineserver" -k </dev/null >/dev/null 2>&1 || true
  # The same table, with Windows' line ends.
  cmp <(sed 's/\r$//' "$work/exe/tolvane.txt") "$work/tolvane/tolvane.txt"
  windows=yes
fi

echo "== peak memory"
peak() { (cd "$work/tolvane" && /usr/bin/time -f '%M' "$2" "$work/$1" 2>&1 >/dev/null | tail -n 1); }
empty_kib=$(peak empty.inp "$tool")
read_kib=$(peak read.inp "$tool")
read10_kib=$(peak read10.inp "$tool")
table_kib=$(peak table.inp "$tool")
# A check's status is 1 for its findings, which GNU time reports on a line of its own before the
# figure.
check_peak() { (cd "$work/tolvane" && { /usr/bin/time -f '%M' "$2" --check "$work/$1" 2>&1 >/dev/null || true; } | tail -n 1); }
check_read_kib=$(check_peak read.inp "$tool")
check_table_kib=$(check_peak table.inp "$tool")
base_check_kib=(0 0)
[ -n "$baseline" ] && base_check_kib=("$(check_peak read.inp "$baseline")" "$(check_peak table.inp "$baseline")")
base_kib=(0 0 0 0)
[ -n "$baseline" ] &&
  base_kib=("$(peak empty.inp "$baseline")" "$(peak read.inp "$baseline")" "$(peak read10.inp "$baseline")" "$(peak table.inp "$baseline")")

echo "== instructions per input line (callgrind: the same count on every run)"
# The difference between two read-heavy files with the same table, over the difference in their
# lines: the work of a line, without the work of starting up and writing the table.
instructions() {
  (cd "$work/tolvane" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$2" "$work/$1" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
}
read_lines=$(wc -l <"$work/read.inp")
half_lines=$(wc -l <"$work/read-half.inp")
counts=()
for binary in "$tool" ${baseline:+"$baseline"}; do
  counts+=("$(instructions read.inp "$binary")" "$(instructions read-half.inp "$binary")" "$(instructions table.inp "$binary")")
done
echo "instructions: read.inp, read-half.inp, table.inp: ${counts[*]}"

python3 - "$work" "$windows" "${baseline:+yes}" "$read_lines" "$half_lines" "$empty_kib" "$read_kib" "$read10_kib" \
  "$table_kib" "${base_kib[@]}" "$check_read_kib" "$check_table_kib" "${base_check_kib[@]}" "${counts[@]}" <<'PY'
import json, sys
work, windows, has_baseline = sys.argv[1:4]
(read_lines, half_lines, empty, read, read10, table, b_empty, b_read, b_read10, b_table, check_read, check_table,
 b_check_read, b_check_table, *counts) = map(int, sys.argv[4:])

def per_line(read_ir, half_ir):
    return (read_ir - half_ir) / (read_lines - half_lines)

def results(name):
    return {r["command"]: r for r in json.load(open(f"{work}/{name}.json"))["results"]}

def medians(name):
    # Medians: on a shared machine a few runs are slowed by neighbours, which drags a mean.
    return {command: r["median"] for command, r in results(name).items()}

r, t, s = medians("read"), medians("table"), medians("scale")
# Table-heavy designators: R0000000 and N0000000, 16 bytes a pair.
def per_pair(table_kib, empty_kib):
    return (table_kib - empty_kib) * 1024 / 1_000_000 - 16

def measures(name, tool_r, tool_t, s1, s10, ir, peaks):
    read_ir, half_ir, table_ir = ir
    e, rd, rd10, tb = peaks
    return [
        ("read-heavy: tolvane / wc -l", r[tool_r] / r["wc -l"], "<= 8", lambda v: v <= 8),
        ("read-heavy: awk + sort / tolvane", r["awk + sort"] / r[tool_r], ">= 25", lambda v: v >= 25),
        ("read-heavy: instructions per input line", per_line(read_ir, half_ir), "<= 80", lambda v: v <= 80),
        ("table-heavy: tolvane / write floor", t[tool_t] / t["write floor"], "<= 1.2", lambda v: v <= 1.2),
        ("table-heavy: instructions (millions)", table_ir / 1e6, "", None),
        ("scaling: 10x input / 1x input (time)", s[s10] / s[s1], "<= 11", lambda v: v <= 11),
        ("peak memory, read-heavy (MiB)", rd / 1024, "<= 6", lambda v: v <= 6),
        ("peak memory, read-heavy 10x (MiB)", rd10 / 1024, "<= 6", lambda v: v <= 6),
        ("bytes per pair beyond designators, table-heavy", per_pair(tb, e), "<= 80", lambda v: v <= 80),
    ]

rows = measures("tolvane", "tolvane", "tolvane", "1x", "10x", counts[0:3], (empty, read, read10, table))
base = measures("baseline", "baseline", "baseline", "baseline 1x", "baseline 10x", counts[3:6],
                (b_empty, b_read, b_read10, b_table)) if has_baseline else None
if windows == "yes":
    w = results("windows")
    ratio = w[".exe under Wine"]["user"] / w["Linux binary"]["user"]
    rows.append(("read-heavy: .exe under Wine / Linux, user time", ratio, "<= 1.5", lambda v: v <= 1.5))
    if "baseline .exe under Wine" in w and base is not None:
        base.append(("", w["baseline .exe under Wine"]["user"] / w["Linux binary"]["user"], "", None))

print(f"\n{'measure (medians; user-time means for Wine)':50} {'value':>9}  {'goal':7} {'':6} {'baseline' if base else ''}")
for i, (name, value, goal, ok) in enumerate(rows):
    verdict = "" if ok is None else ("met" if ok(value) else "MISSED")
    extra = f"{base[i][1]:9.2f}" if base and i < len(base) else ""
    print(f"{name:50} {value:9.2f}  {goal:7} {verdict:6} {extra}")
print(f"\npeak memory on an empty input: {empty / 1024:.2f} MiB; table-heavy: {table / 1024:.2f} MiB")

c = medians("check")
print(f"--check / run, read-heavy (time): {c['check, read-heavy'] / c['run, read-heavy']:.2f} (goal <= 2)")
print(f"--check / run, table-heavy (time): {c['check, table-heavy'] / c['run, table-heavy']:.2f} (goal <= 2)")
print(f"--check peak memory: read-heavy {check_read / 1024:.2f} MiB, table-heavy {check_table / 1024:.2f} MiB"
      f" ({check_table / table:.2f} times a run's; goal <= 2)")
if has_baseline:
    for name in ("read-heavy", "table-heavy"):
        print(f"--check / baseline's --check, {name} (time): "
              f"{c['check, ' + name] / c['baseline check, ' + name]:.2f} (goal <= 1)")
    print(f"baseline's --check peak memory: read-heavy {b_check_read / 1024:.2f} MiB, "
          f"table-heavy {b_check_table / 1024:.2f} MiB")
PY
