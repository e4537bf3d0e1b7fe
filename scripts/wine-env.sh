# Sourced by the other scripts: one Wine prefix for builds, tests and the main job.
# Headless: the null display driver lets windows and dialogs exist without a display.
export WINEPREFIX=${WINEPREFIX:-$HOME/.wine-vault-addins}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
unset DISPLAY

# Creates the prefix once, after every Wine package is installed (wine32 included),
# and selects the null display driver.
prepare_wine_prefix() {
  if [ ! -f "$WINEPREFIX/.prepared" ]; then
    rm -rf "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 </dev/null
    wineserver -w
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 </dev/null
    wineserver -w
    touch "$WINEPREFIX/.prepared"
  fi
}

# A persistent wineserver whose services are started detached from our output,
# so that test runners never wait on a pipe held open by services.exe.
start_wineserver() {
  wineserver -p 2>/dev/null || true  # already running is fine
  wine cmd /c exit >/dev/null 2>&1 </dev/null
}

stop_wineserver() {
  wineserver -k 2>/dev/null || true
}
