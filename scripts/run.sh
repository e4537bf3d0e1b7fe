#!/usr/bin/env bash
# The README's main job: installs what is missing, prepares Wine, builds the 64-bit tree and lets
# the command-line vault client run the sample scenario's tasks, a conversion and a print through
# the task add-in's built-in templates, as the vault client does (scenarios/sample-conversion;
# sim/vaultsim/Scenario.h tells the scenario format).
# Extra arguments go to vaultsim (see `vaultsim.exe --help`): --scenario <folder> runs another
# scenario (scenarios/sample-dispatch: the dispatch add-in's actions on vault events), and
# --hook <n> calls single hooks instead of running a scenario.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/wine-env.sh"

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/printers.sh" install
prepare_wine_prefix
start_wineserver
trap stop_wineserver EXIT
# The sample's print task prints on the print system's printer "PDF"; cupsd stays running.
bash "$root/scripts/printers.sh" start >/dev/null
bash "$root/scripts/build.sh" win64 >/dev/null

build="${BUILD_ROOT:-$root/build}/win64"
vaultsim="$build/sim/vaultsim/vaultsim.exe"
dll=$(winepath -w "$build/taskaddin/core/Velmora.dll")
args=("$@")
given() { local a; for a in "${args[@]}"; do [ "$a" = "$1" ] && return 0; done; return 1; }
if given --hook; then
  wine "$vaultsim" --dll "$dll" --progid Velmora.Velmora "${args[@]}"
else
  # A scenario run finds its add-in in the build tree: the task add-in, or the dispatch add-in
  # for a scenario with [events].
  given --scenario || args=(--scenario "$(winepath -w "$root/scenarios/sample-conversion")" "${args[@]}")
  wine "$vaultsim" "${args[@]}"
fi
