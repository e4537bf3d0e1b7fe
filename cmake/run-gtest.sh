#!/usr/bin/env bash
# Runs one GoogleTest program under Wine. It passes only when it exits 0 *and* prints
# GoogleTest's summary: a program that never ran (a 32-bit exe without wine32) prints nothing.
out=$(mktemp)
trap 'rm -f "$out"' EXIT
run() {
  wine "$@" 2>&1 | tee "$out"
  rc=${PIPESTATUS[0]}
}
run "$@"
# Under a heavily loaded wineserver Wine now and then fails to start a program at all (its
# loader answers "Application could not be started"); such a program ran nothing: start it once more.
if [ "$rc" -ne 0 ] && grep -q '^Application could not be started' "$out" && ! grep -q '^\[==========\]' "$out"; then
  echo "the program did not start: starting it once more"
  sleep 2
  run "$@"
fi
if [ "$rc" -ne 0 ]; then echo "exit code $rc"; exit 1; fi
grep -q '^\[  PASSED  \] [0-9]* test' "$out" || { echo "no GoogleTest summary"; exit 1; }
! grep -q '^\[  FAILED  \]' "$out"
