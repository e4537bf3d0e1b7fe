#!/usr/bin/env bash
# Takes a picture of a Windows program's window: runs the program under Wine on a virtual X
# display, waits until its first window is shown, captures that window into a PNG and ends it.
# Usage: scripts/screenshot.sh <program.exe> [arguments...] <out.png>
#   SCREENSHOT_TITLE  capture the window with this title (default: the program's first window)
#   SCREENSHOT_WAIT   seconds to wait for the window (default 60)
# For the run the prefix's wineserver is restarted with the X11 display driver (Wine drawing the
# window frames itself, as there is no window manager); afterwards the null driver is back.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" = "--inside-display" ]; then
  shift
  out=$1 exe=$2
  shift 2
  title=${SCREENSHOT_TITLE:-}
  wait_seconds=${SCREENSHOT_WAIT:-60}
  program=$(basename "$exe")

  # A viewable top-level window of the program (Wine names the window class after the exe).
  find_window() {
    xwininfo -root -children 2>/dev/null | while read -r id name rest; do
      case "$id" in 0x*) ;; *) continue ;; esac
      [ "$name" != "(has" ] || continue
      if [ -n "$title" ]; then
        # The title may hold blanks: match it against the whole rest of the line.
        [[ "$name $rest" == "\"$title\":"* ]] || continue
      else
        [ "$name" != '""' ] && [[ "${rest,,}" == *"\"${program,,}\""* ]] || continue
      fi
      xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && { echo "$id"; return; }
    done
  }

  wine "$exe" "$@" >/dev/null 2>&1 </dev/null &
  pid=$!
  window=""
  for _ in $(seq 1 $((wait_seconds * 10))); do
    window=$(find_window)
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$window" ]; then
    echo "screenshot: no window of $program appeared" >&2
    kill "$pid" 2>/dev/null || true
    exit 1
  fi
  # Mapped is not yet painted: give the program a moment to draw.
  sleep 1
  import -window "$window" "$out"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  exit 0
fi

[ $# -ge 2 ] || { echo "usage: $0 <program.exe> [arguments...] <out.png>" >&2; exit 2; }
out=${!#}
exe=$1
args=("${@:2:$#-2}")
case "$out" in /*) ;; *) out="$PWD/$out" ;; esac

# The picture tools come only with the first screenshot.
missing=()
for p in xvfb xauth imagemagick x11-utils; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

source "$root/scripts/wine-env.sh"
prepare_wine_prefix

# A driver change takes effect with the next wineserver: stop the prefix's before and after.
stop_prefix() {
  wineserver -k 2>/dev/null || true
  wineserver -w
}
reg_quiet() { wine reg "$@" >/dev/null 2>&1 </dev/null || true; }
use_x11() {
  stop_prefix
  reg_quiet add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11 /f
  reg_quiet add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f
  stop_prefix
}
use_null() {
  stop_prefix
  reg_quiet add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f
  reg_quiet delete 'HKCU\Software\Wine\X11 Driver' /v Decorated /f
  stop_prefix
}
trap use_null EXIT
use_x11

xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" --inside-display "$out" "$exe" "${args[@]}"
echo "screenshot: $out"
