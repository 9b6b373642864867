#!/usr/bin/env bash
# Makes Tolvi the user's handler of "tolvi:" addresses, in
# $XDG_CONFIG_HOME/mimeapps.list, unless another application is the default
# already. GIO reads every mimeapps.list and desktop entry the desktop reads.
set -uo pipefail

if ! command -v gio >/dev/null; then
  echo "gio (libglib2.0-bin) is missing: tolvi: addresses are not handed to Tolvi." >&2
  exit 1
fi
entry=app.tolvi.Tolvi.desktop
scheme=x-scheme-handler/tolvi
current=$(LC_ALL=C gio mime "$scheme" 2>/dev/null | sed -n 's/^Default application for .*: //p')
if [ -n "$current" ] && [ "$current" != "$entry" ]; then
  echo "tolvi: addresses stay with $current, the default already chosen."
  exit 0
fi
if ! LC_ALL=C gio mime "$scheme" "$entry" >/dev/null; then
  echo "Tolvi's desktop entry is not in the desktop's data folders (XDG_DATA_DIRS):" \
       "tolvi: addresses are not handed to it." >&2
fi
