#!/usr/bin/env bash
# The README's test command: installs what is missing, prepares Wine, builds both trees
# and runs every test. A test passes only with exit code 0 and GoogleTest's own summary.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/wine-env.sh"

bash "$root/scripts/install-deps.sh" || exit 1
bash "$root/scripts/printers.sh" install || exit 1
prepare_wine_prefix
start_wineserver
# The print tests read the printers of the print system; a cupsd this run started ends with it.
cupsd_ours=no
lpstat -r 2>/dev/null | grep -q 'is running' || cupsd_ours=yes
bash "$root/scripts/printers.sh" start >/dev/null || { echo "print system did not start"; exit 1; }
finish() {
  stop_wineserver
  [ "$cupsd_ours" = no ] || bash "$root/scripts/printers.sh" stop
}
trap finish EXIT

bash "$root/scripts/build.sh" || { echo "build failed"; exit 1; }

passed=0; failed=0
for t in win64 win32; do
  echo "== tests of build/$t"
  log="$root/build/$t/ctest-summary.txt"
  (cd "$root/build/$t" && ctest -j8 --timeout 300 --output-on-failure) | tee "$log"
  p=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2 \1/p' "$log")
  if [ -z "$p" ]; then echo "no ctest summary for $t"; failed=$((failed + 1)); continue; fi
  set -- $p
  passed=$((passed + $1 - $2)); failed=$((failed + $2))
done
echo "total: $passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
