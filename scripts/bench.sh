#!/usr/bin/env bash
# Builds the benchmarks (build/win64), runs each one and writes docs/benchmarks.md: per figure
# its sizes, min and median of the repetitions, and each ratio against its goal, with the
# machine's core count. Ratios are taken inside one run, so a noisy, shared machine moves both
# sides alike. Usage: scripts/bench.sh [--reps <n>] [<benchmark>...] (default: 3 repetitions,
# every benchmark: bench_scenario bench_filelist bench_dispatch bench_task_run).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/wine-env.sh"
reps=3
benches=()
while [ $# -gt 0 ]; do
  case "$1" in
    --reps) reps=$2; shift 2 ;;
    *) benches+=("$1"); shift ;;
  esac
done
[ ${#benches[@]} -gt 0 ] || benches=(bench_scenario bench_filelist bench_dispatch bench_task_run)

bash "$root/scripts/install-deps.sh"
prepare_wine_prefix
start_wineserver
trap stop_wineserver EXIT
build="${BUILD_ROOT:-$root/build}/win64"
cmake -S "$root" -B "$build" -G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" \
      -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"${BENCH_JOBS:-3}" --target "${benches[@]}" -- --no-print-directory >/dev/null

raw=$(mktemp)
for b in "${benches[@]}"; do
  echo "== $b" >&2
  out=$(wine "$build/bench/$b.exe" --reps "$reps" 2>&1 </dev/null) || { echo "$out" >&2; echo "$b failed" >&2; exit 1; }
  # Wine's console output ends its lines with CR LF.
  echo "$out" | tr -d '\r' | grep -E '^(figure|ratio) ' | sed "s/^/$b /" | tee -a "$raw" >&2
done

doc="$root/docs/benchmarks.md"
{
  echo "# Benchmarks"
  echo
  echo "Written by \`scripts/bench.sh\` on $(date -u +%Y-%m-%d), $(nproc) cores ($(uname -m)), Wine $(wine --version 2>/dev/null | sed 's/wine-//'),"
  echo "$reps repetitions of each measurement. Times in milliseconds; the extra values belong to the median"
  echo "repetition. Goals are ratios taken within one run (see \`bench/harness/BenchHarness.h\`)."
  echo
  echo "| benchmark | what | size | min ms | median ms | more |"
  echo "|---|---|---:|---:|---:|---|"
  awk '$2 == "figure" {
         more = ""; for (i = 8; i <= NF; ++i) more = more (more == "" ? "" : ", ") $i
         sub("size=", "", $4); sub("min_ms=", "", $6); sub("median_ms=", "", $7)
         printf "| %s | %s | %s | %s | %s | %s |\n", $1, $3, $4, $6, $7, more }' "$raw"
  echo
  echo "| ratio | value | goal | |"
  echo "|---|---:|---:|---|"
  awk '$2 == "ratio" {
         sub("value=", "", $4); sub("goal=", "", $5)
         note = ""; for (i = 7; i <= NF; ++i) note = note " " $i; sub("^ note=", "", note)
         printf "| %s | %s | %s | %s%s |\n", $3, $4, $5, $6, note == "" ? "" : ": " note }' "$raw"
  if [ -f "$root/docs/benchmarks-notes.md" ]; then echo; cat "$root/docs/benchmarks-notes.md"; fi
} > "$doc"
rm -f "$raw"
echo "wrote $doc" >&2
