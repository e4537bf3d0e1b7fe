#!/usr/bin/env bash
# Takes the README's pictures of the task setup: each folder here is a scenario whose [setup]
# steps, left open (no ok or cancel at the end), bring up a page of the client's task setup
# dialog or a format's option dialog; vaultsim --setup does them and leaves the dialog, which
# scripts/screenshot.sh captures into docs/<folder name>.png.
# Usage: docs/screenshots/take.sh [<folder name>...]   (default: every folder; after
# scripts/build.sh win64, in $WINEPREFIX)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
vaultsim=${BUILD_ROOT:-$root/build}/win64/sim/vaultsim/vaultsim.exe
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for folder in docs/screenshots/*/; do names+=("$(basename "$folder")"); done
fi
for name in "${names[@]}"; do
  bash scripts/screenshot.sh "$vaultsim" --scenario "docs/screenshots/$name" --setup "docs/$name.png"
done
