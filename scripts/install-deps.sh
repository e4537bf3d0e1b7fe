#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing.
# wine32 comes in with the i386 architecture: the 32-bit builds run under it.
set -euo pipefail

packages=(mingw-w64 mingw-w64-tools libwine-dev wine64 wine googletest cmake python3)
screenshot_packages=(xvfb xauth imagemagick)

missing=()
for p in "${packages[@]}" "${screenshot_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'install ok installed' || missing+=(wine32:i386)

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
dpkg --print-foreign-architectures | grep -qx i386 || $SUDO dpkg --add-architecture i386
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
