#!/usr/bin/env bash
# Installs a Release build: the executable, its data, the desktop entry and the
# icons, under ~/.local for a user or /usr/local for root (PREFIX chooses
# another). For a user, Tolvi becomes the handler of "tolvi:" addresses only
# when no other application is the default already; a root install leaves
# every user's choices alone.
# Usage: install.sh BUILD_DIR
set -euo pipefail

build=$1
if [ "$(id -u)" -eq 0 ]; then
  prefix=${PREFIX:-/usr/local}
else
  prefix=${PREFIX:-$HOME/.local}
fi

cmake --install "$build" --prefix "$prefix"
applications="$prefix/share/applications"
update-desktop-database "$applications"

if [ "$(id -u)" -ne 0 ]; then
  bash "$(dirname "$0")/default-handler.sh"
fi
echo "Tolvi is installed under $prefix."
