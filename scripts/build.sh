#!/usr/bin/env bash
# Configures and builds both trees: build/win64 (everything) and build/win32 (what ships 32-bit).
# Usage: scripts/build.sh [win64|win32 ...]   (default: both; BUILD_ROOT moves the trees)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/wine-env.sh"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(win64 win32)
jobs=$(nproc)
build_root=${BUILD_ROOT:-$root/build}
for t in "${targets[@]}"; do
  case "$t" in
    win64) toolchain=toolchain-mingw64.cmake ;;
    win32) toolchain=toolchain-mingw32.cmake ;;
    *) echo "unknown build '$t' (win64 or win32)" >&2; exit 2 ;;
  esac
  cmake -S "$root" -B "$build_root/$t" -G "Unix Makefiles" \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build_root/$t" -j"$jobs" -- --no-print-directory
done
