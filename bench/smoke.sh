#!/usr/bin/env bash
# CI's check of a benchmark: it runs once at its smallest size and prints its figures. Times are
# never judged here.
set -uo pipefail
out=$(wine "$1" --smoke 2>&1 </dev/null)
rc=$?
echo "$out" | grep -E '^(figure|ratio) '
[ $rc -eq 0 ] || { echo "$out"; echo "exit code $rc"; exit 1; }
echo "$out" | grep -qE '^figure [a-z_0-9]+ size=[0-9]+ reps=1 min_ms=[0-9.]+ median_ms=[0-9.]+' ||
  { echo "$out"; echo "no figures printed"; exit 1; }
