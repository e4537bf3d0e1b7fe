#!/usr/bin/env bash
# Takes the README's pictures: each folder here brings up one dialog, which scripts/screenshot.sh
# captures into docs/<folder name>.png.
#  - a folder with a scenario.ini: its [setup] steps, left open (no ok or cancel at the end), bring
#    up a page of the client's task setup dialog or a format's option dialog; vaultsim --setup does
#    them and leaves the dialog;
#  - a folder with a scenario.ini holding a [launch]: its steps, left open, bring up a dialog of
#    the first task's launch (the file selection dialog, the print launch dialog on a tab);
#    vaultsim --launch does them and leaves the dialog;
#  - a folder named details-*: a scenario whose tasks vaultsim --details runs; the picture is the
#    details view of its task;
#  - a folder with an administrate.ini: its [administrate] steps bring up a dialog of the dispatch
#    add-in's administration over the actions of actions.ini here; vaultsim --administrate does
#    them on a scenario of both and leaves the dialog open, with the popup menu a step opened.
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
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for name in "${names[@]}"; do
  folder="docs/screenshots/$name"
  if [ -f "$folder/administrate.ini" ]; then
    mkdir -p "$work/$name"
    cat docs/screenshots/actions.ini "$folder/administrate.ini" > "$work/$name/scenario.ini"
    bash scripts/screenshot.sh --menus "$vaultsim" --scenario "$work/$name" --administrate "docs/$name.png"
  elif [[ "$name" == details-* ]]; then
    # The run's own windows come and go before the view opens: wait for the view by its title.
    bash scripts/screenshot.sh --title "Task Details" "$vaultsim" --scenario "$folder" --details "docs/$name.png"
  elif grep -qi '^\[launch\]' "$folder/scenario.ini"; then
    # The browsers a step opens come and go first, each a few seconds on a drawn display.
    SCREENSHOT_SETTLE_MS=6000 bash scripts/screenshot.sh "$vaultsim" --scenario "$folder" --launch "docs/$name.png"
  else
    bash scripts/screenshot.sh "$vaultsim" --scenario "$folder" --setup "docs/$name.png"
  fi
done
