#!/usr/bin/env bash
# The README's main job: installs what is missing, prepares Wine, builds the 64-bit tree and
# lets the command-line vault client load the task add-in as the vault client does.
# Extra arguments go to vaultsim (see `vaultsim.exe --help`).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/wine-env.sh"

bash "$root/scripts/install-deps.sh"
prepare_wine_prefix
start_wineserver
trap stop_wineserver EXIT
bash "$root/scripts/build.sh" win64 >/dev/null

build="$root/build/win64"
args=("$@")
[ ${#args[@]} -gt 0 ] || args=(--hook 43)
wine "$build/sim/vaultsim/vaultsim.exe" --dll "$(winepath -w "$build/taskaddin/core/Velmora.dll")" \
     --progid Velmora.Velmora "${args[@]}"
