#!/usr/bin/env bash
# The print system the print pages and the print tests see: Debian's CUPS with two virtual
# printers that write PDF files (cups-pdf). Wine's spooler reads the CUPS queues through
# libcups each time a process loads it, so the printers and their paper sizes (from each
# queue's PPD) appear in every Wine prefix while cupsd runs, and vanish when it stops.
#
#   scripts/printers.sh install   the Debian packages, when missing
#   scripts/printers.sh start     cupsd (without systemd) and the queues, when missing
#   scripts/printers.sh stop      the cupsd that start began; a cupsd started otherwise stays
#
# Queues: "PDF" (the cups-pdf driver, office and ISO sizes, the default) and "Plotter" (a
# large-format driver: ANSI, ARCH and A0 to A5 sizes) so that the printer page has a choice
# and the paper sizes differ between printers.
set -euo pipefail

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
pidfile=/run/cups/printers-sh-cupsd.pid

# cups-pdf is packaged as printer-driver-cups-pdf; libcups2 is of the Wine architecture that
# prints (Wine loads it at run time): the task add-in is 64-bit only.
packages=(cups cups-client printer-driver-cups-pdf libcups2)

install() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

running() { lpstat -r 2>/dev/null | grep -q 'is running'; }

add_queue() {  # name, then lpadmin's driver arguments
  local name=$1; shift
  lpstat -p "$name" >/dev/null 2>&1 && return 0
  # lpadmin warns that drivers are deprecated; the queue is made all the same.
  $SUDO lpadmin -p "$name" -E -v cups-pdf:/ "$@" 2>/dev/null
  lpstat -p "$name" >/dev/null 2>&1 || { echo "printers.sh: queue $name could not be added" >&2; return 1; }
}

start() {
  command -v cupsd >/dev/null || { echo "printers.sh: cupsd missing; run: scripts/printers.sh install" >&2; return 1; }
  if ! running; then
    $SUDO mkdir -p /run/cups
    # In the foreground of a detached process of ours, so that stop knows its id; its output
    # must not hold the caller's pipes open (ctest, tee).
    $SUDO sh -c "setsid cupsd -f </dev/null >/dev/null 2>&1 & echo \$! >$pidfile"
    for _ in $(seq 100); do running && break; sleep 0.1; done
    running || { echo "printers.sh: cupsd did not start" >&2; return 1; }
  fi
  add_queue PDF -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
  add_queue Plotter -m drv:///cupsfilters.drv/dsgnjt750cpcl.ppd
  lpstat -d 2>/dev/null | grep -q ': PDF$' || $SUDO lpadmin -d PDF
  lpstat -p
}

stop() {
  [ -f "$pidfile" ] || return 0
  local pid
  pid=$(cat "$pidfile")
  # Only our cupsd: the id must still belong to a cupsd.
  if [ -n "$pid" ] && [ "$(cat /proc/"$pid"/comm 2>/dev/null)" = cupsd ]; then
    $SUDO kill "$pid"
    for _ in $(seq 50); do [ -d /proc/"$pid" ] || break; sleep 0.1; done
  fi
  $SUDO rm -f "$pidfile"
}

case "${1:-}" in
  install) install ;;
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 install|start|stop" >&2; exit 2 ;;
esac
