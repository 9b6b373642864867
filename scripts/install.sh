#!/usr/bin/env bash
# Installs a Release build: the executable, its data, the desktop entry and the
# icons, under ~/.local for a user or /usr/local for root (PREFIX chooses
# another). For a user, Tolvi becomes the handler of "tolvi:" addresses only
# when no other application is the default already; a root install leaves
# every user's choices alone.
# Usage: install.sh BUILD_DIR
set -euo pipefail
# Whatever stops the install says which step, and that Tolvi may be half in place.
trap 'echo "install.sh stopped: \"$BASH_COMMAND\" failed (exit $?). What was copied so far stays under ${prefix:-the prefix}; run make install again once that is mended." >&2' ERR

build=${1:?"Usage: install.sh BUILD_DIR (make install runs it after the build)"}
if [ ! -f "$build/cmake_install.cmake" ]; then
  echo "install.sh: $build holds no build to install; make install builds one first." >&2
  exit 1
fi
if [ "$(id -u)" -eq 0 ]; then
  prefix=${PREFIX:-/usr/local}
else
  prefix=${PREFIX:-$HOME/.local}
fi

cmake --install "$build" --prefix "$prefix"
applications="$prefix/share/applications"
# Only the desktop's cache of handlers; without the tool the entry still works
# once the desktop rescans.
if command -v update-desktop-database >/dev/null; then
  update-desktop-database "$applications"
else
  echo "update-desktop-database (desktop-file-utils) is missing: the desktop learns of Tolvi at its next rescan."
fi

if [ "$(id -u)" -ne 0 ]; then
  # Tolvi is installed whatever becomes of the handler; the script says why it didn't.
  bash "$(dirname "$0")/default-handler.sh" || true
fi
echo "Tolvi is installed under $prefix."
