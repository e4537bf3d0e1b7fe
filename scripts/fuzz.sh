#!/usr/bin/env bash
# Builds the fuzz tests of the readers of outside data and runs each with as many random mutants
# per reader as asked (default 100000), beside every cut of its real inputs and every count or
# length field set to each extreme, under WINEDEBUG=warn+heap. Prints per reader: tried, read,
# refused, failed; and per program the heap warnings Wine gave and how it ended.
# Usage: scripts/fuzz.sh [count] [regex of the programs to run]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/wine-env.sh"
count=${1:-100000}
only=${2:-.}
build_root=${BUILD_ROOT:-$root/build}
win64_programs=(dispatch_fuzzrecords_tests dispatch_fuzzstore_tests dispatch_fuzzacn_tests
                dispatch_fuzzclipboard_tests dispatch_fuzzhex_tests velmora_fuzzfilelists_tests
                velmora_fuzzcards_tests velmora_setup_fuzzfilecard_tests lexicore_fuzz_tests
                vaultsim_fuzz_tests ferncad_fuzz_tests)
# The dispatch add-in ships 32-bit too: its readers run in both trees.
win32_programs=(dispatch_fuzzrecords_tests dispatch_fuzzstore_tests dispatch_fuzzacn_tests
                dispatch_fuzzclipboard_tests dispatch_fuzzhex_tests)

prepare_wine_prefix
start_wineserver
for tree in win64 win32; do
  [ "$tree" = win64 ] && programs=("${win64_programs[@]}") || programs=("${win32_programs[@]}")
  toolchain=$root/cmake/toolchain-mingw${tree#win}.cmake
  cmake -S "$root" -B "$build_root/$tree" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release >/dev/null &&
    cmake --build "$build_root/$tree" -j3 --target "${programs[@]}" -- --no-print-directory >/dev/null ||
    { echo "build of $tree failed"; exit 1; }
done

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
run() {  # tree program
  local exe
  exe=$(find "$build_root/$1" -name "$2.exe" -print -quit)
  FUZZ_COUNT=$count WINEDEBUG=warn+heap wine "$exe" >"$logs/$1-$2.log" 2>&1 </dev/null
  echo $? >"$logs/$1-$2.rc"
}
started=$(date +%s)
jobs_running=0
for tree in win64 win32; do
  [ "$tree" = win64 ] && programs=("${win64_programs[@]}") || programs=("${win32_programs[@]}")
  for program in "${programs[@]}"; do
    [[ "$program" =~ $only ]] || continue
    run "$tree" "$program" &
    jobs_running=$((jobs_running + 1))
    if [ "$jobs_running" -ge 3 ]; then wait -n; jobs_running=$((jobs_running - 1)); fi
  done
done
wait
failed=0
printf '%-7s %-34s %9s %9s %9s %7s\n' tree reader tried read refused failed
for log in "$logs"/*.log; do
  name=$(basename "$log" .log); tree=${name%%-*}; program=${name#*-}
  # Wine's console writes CR LF.
  tr -d '\r' <"$log" | sed -n 's/^fuzz \(.*\): tried \([0-9]*\), read \([0-9]*\), refused \([0-9]*\), failed \([0-9]*\)$/\1|\2|\3|\4|\5/p' |
    while IFS='|' read -r reader tried read refused bad; do
      printf '%-7s %-34s %9s %9s %9s %7s\n' "$tree" "$reader" "$tried" "$read" "$refused" "$bad"
    done
  heap=$(grep -c ':heap:' "$log")
  rc=$(cat "${log%.log}.rc")
  if [ "$rc" != 0 ] || [ "$heap" != 0 ] || ! grep -q '^\[  PASSED  \]' "$log"; then
    failed=$((failed + 1))
    echo "  $tree $program: exit code $rc, $heap heap warnings"
    grep -E ':heap:|^fuzz .*(no end|crash)|Failure' "$log" | head -5 | sed 's/^/    /'
  fi
done
echo "$count mutants per reader; $(( $(date +%s) - started )) s; $failed programs failed"
[ "$failed" -eq 0 ]
