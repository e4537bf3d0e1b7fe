#!/usr/bin/env bash
# Takes a picture of a Windows program's dialog: runs the program under Wine on a virtual X display,
# waits until its windows have settled, captures the topmost one (the dialog over the program's
# main window, or the main window when nothing opens over it) into a PNG and ends the program.
# Usage: scripts/screenshot.sh [--title <text>] [--menus] <program.exe> [arguments...] <out.png>
#   --title <text>   capture the window with this title instead
#   --menus          with the popup menus open over or beside it (the part of the screen they cover)
#   SCREENSHOT_WAIT  seconds to wait for the window (default 60)
#   SCREENSHOT_SETTLE_MS  how long a dialog must stay before it is taken (default 1000)
# For the run the prefix's wineserver is restarted with the X11 display driver (Wine drawing the
# window frames itself, as there is no window manager); afterwards the null driver is back.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage() { echo "usage: $0 [--title <text>] [--menus] <program.exe> [arguments...] <out.png>" >&2; exit 2; }

if [ "${1:-}" = "--inside-display" ]; then
  out=$2 title=$3 menus=$4 exe=$5
  shift 5
  wait_seconds=${SCREENSHOT_WAIT:-60}
  program=$(basename "$exe")
  # A main window is shown first and a dialog over it a moment later; a mapped window is painted
  # a moment after that. An owned window (a dialog) is taken once it has stayed put this long
  # (longer with SCREENSHOT_SETTLE_MS, for steps whose dialogs come and go before the last)...
  dialog_settle_ms=${SCREENSHOT_SETTLE_MS:-1000}
  # ...a main window only after longer, as a dialog may still be on its way.
  main_settle_ms=5000

  now_ms() { echo $(($(date +%s%N) / 1000000)); }
  # A request must not hold up the wait should the X server be grabbed.
  x() { timeout 5 "$@" 2>/dev/null; }

  # The viewable top-level windows to choose from, topmost first (xwininfo lists the root's
  # children from the top of the stack down), one "id geometry" a line: the program's (Wine names
  # the window class after the exe) or those with the title asked for.
  candidates() {
    x xwininfo -root -children | while read -r id name rest; do
      case "$id" in 0x*) ;; *) continue ;; esac
      [ "$name" != "(has" ] || continue
      if [ -n "$title" ]; then
        # The title may hold blanks: match it against the whole rest of the line.
        [[ "$name $rest" == "\"$title\":"* ]] || continue
      else
        [ "$name" != '""' ] && [[ "${rest,,}" == *"\"${program,,}\""* ]] || continue
      fi
      x xwininfo -id "$id" | grep -q 'Map State: IsViewable' || continue
      echo "$id ${rest##*)}"
    done
  }
  # Wine marks an owned window as transient for its owner.
  is_dialog() { x xprop -id "$1" WM_TRANSIENT_FOR | grep -q 'window id'; }

  wine "$exe" "$@" >/dev/null 2>&1 </dev/null &
  pid=$!
  trap 'kill "$pid" 2>/dev/null || true' EXIT
  what="window of $program"
  [ -z "$title" ] || what="window titled \"$title\""

  deadline=$(($(now_ms) + wait_seconds * 1000))
  windows="" changed=0 window=""
  while :; do
    now=$(now_ms)
    seen=$(candidates || true)
    if [ "$seen" != "$windows" ]; then
      windows=$seen changed=$now
    fi
    if [ -n "$windows" ]; then
      top=${windows%%$'\n'*}
      top=${top%% *}
      settle_ms=$main_settle_ms
      if [ -n "$title" ] || is_dialog "$top"; then settle_ms=$dialog_settle_ms; fi
      if ((now - changed >= settle_ms)); then window=$top; break; fi
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
      rc=0
      wait "$pid" || rc=$?
      echo "screenshot: $program ended (exit code $rc) before a $what could be taken" >&2
      exit 1
    fi
    if ((now >= deadline)); then
      if [ -z "$windows" ]; then
        echo "screenshot: no $what appeared within $wait_seconds s" >&2
      else
        echo "screenshot: the windows of $program did not settle within $wait_seconds s" >&2
      fi
      exit 1
    fi
    sleep 0.2
  done
  if [ "$menus" = yes ]; then
    # Popup menus are override-redirect windows of their own: the screen over the window and them.
    geometry() { x xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
      /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, x + w, y + h}'; }
    read -r left top right bottom < <(geometry "$window")
    while read -r id _; do
      x xwininfo -id "$id" | grep -q 'Override Redirect State: yes' || continue
      read -r l t r b < <(geometry "$id")
      ((l < left)) && left=$l; ((t < top)) && top=$t; ((r > right)) && right=$r; ((b > bottom)) && bottom=$b
    done < <(x xwininfo -root -children | awk '$1 ~ /^0x/' | while read -r id rest; do
      x xwininfo -id "$id" | grep -q 'Map State: IsViewable' && echo "$id"; done)
    timeout 30 /usr/bin/import -window root -crop "$((right - left))x$((bottom - top))+$left+$top" "$out"
  else
    timeout 30 /usr/bin/import -window "$window" "$out"
  fi
  [ -s "$out" ] || { echo "screenshot: import wrote no picture" >&2; exit 1; }
  exit 0
fi

title="" menus=no
while :; do
  case "${1:-}" in
    --title) [ $# -ge 2 ] || usage; title=$2; shift 2 ;;
    --menus) menus=yes; shift ;;
    *) break ;;
  esac
done
[ $# -ge 2 ] || usage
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
# Interrupted, too, the null driver comes back; stopping the prefix ends the program.
trap use_null EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
use_x11

# In the background, so that a signal is handled at once and not after the run.
xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" --inside-display "$out" "$title" "$menus" "$exe" "${args[@]}" &
wait $!
echo "screenshot: $out"
