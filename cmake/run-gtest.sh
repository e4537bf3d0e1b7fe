#!/usr/bin/env bash
# Runs one GoogleTest program under Wine. It passes only when it exits 0 *and* prints
# GoogleTest's summary: a program that never ran (a 32-bit exe without wine32) prints nothing.
out=$(mktemp)
trap 'rm -f "$out"' EXIT
wine "$@" 2>&1 | tee "$out"
rc=${PIPESTATUS[0]}
if [ "$rc" -ne 0 ]; then echo "exit code $rc"; exit 1; fi
grep -q '^\[  PASSED  \] [0-9]* test' "$out" || { echo "no GoogleTest summary"; exit 1; }
! grep -q '^\[  FAILED  \]' "$out"
