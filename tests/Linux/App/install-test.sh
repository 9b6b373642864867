#!/usr/bin/env bash
# `make install`'s script on a build tree, into a prefix of its own: the files,
# the desktop entry with the executable's absolute path in every Exec line;
# then the tolvi: handler set for a user only where none was chosen.
# Usage: install-test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
tmp=$(mktemp -d /tmp/tolvi-install.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Every variable the desktop reads points into the test's folder.
in_home() {  # home prefix command...
  local home=$1 prefix=$2; shift 2
  env -i PATH="$PATH" HOME="$home" PREFIX="$prefix" XDG_CONFIG_HOME="$home/.config" \
      XDG_DATA_HOME="$prefix/share" XDG_DATA_DIRS="$tmp/no-system-data" "$@"
}

# A prefix whose path needs quoting in the entry.
prefix="$tmp/prefix with space"
home="$tmp/home"
mkdir -p "$home/.config"
in_home "$home" "$prefix" bash "$source/scripts/install.sh" "$build" >"$tmp/install.log" 2>&1 \
  || { cat "$tmp/install.log"; fail "install.sh failed"; }

entry="$prefix/share/applications/app.tolvi.Tolvi.desktop"
[ -x "$prefix/bin/tolvi" ] || fail "no executable"
[ -f "$prefix/bin/libtolvi_audio.so" ] || fail "no audio module beside the executable"
[ -f "$prefix/share/tolvi/Info.json" ] || fail "no information file"
[ -f "$prefix/share/tolvi/assets/loop_catalog.json" ] || fail "no assets"
[ -f "$prefix/bin/libtolvi_network.so" ] || fail "no network module beside the executable"
[ -f "$prefix/share/icons/hicolor/64x64/apps/app.tolvi.Tolvi.png" ] || fail "no icon"
[ -f "$entry" ] || fail "no desktop entry"
# Tolvi's GNOME Shell extension, in the form of the GNOME Shell installed here.
if command -v gnome-shell >/dev/null; then
  extension="$prefix/share/gnome-shell/extensions/tolvi@tolvi.app"
  major=$(gnome-shell --version | grep -o '[0-9]\+' | head -n1)
  grep -q "\"$major\"" "$extension/metadata.json" || fail "the extension is not for GNOME Shell $major"
  if [ "$major" -lt 45 ]; then
    grep -q '^function init()' "$extension/extension.js" || fail "the extension is not a script"
  else
    grep -q '^export default class' "$extension/extension.js" || fail "the extension is not a module"
  fi
fi
grep -q 'x-scheme-handler/tolvi=app.tolvi.Tolvi.desktop' \
  "$prefix/share/applications/mimeinfo.cache" || fail "the desktop database does not list Tolvi"
desktop-file-validate "$entry" || fail "the entry does not validate"
quoted="\"$prefix/bin/tolvi\""
grep -qxF "Exec=$quoted %u" "$entry" || fail "main Exec: $(grep '^Exec' "$entry")"
grep -qxF "Exec=$quoted --action=start" "$entry" || fail "start Exec"
grep -qxF "Exec=$quoted --action=pause" "$entry" || fail "pause Exec"
grep -qxF 'Name[ko]=Tolvi 집중 시작' "$entry" || fail "Korean start name"
grep -qxF 'Name[ko]=Tolvi 집중 일시정지' "$entry" || fail "Korean pause name"
mimeapps="$home/.config/mimeapps.list"
if [ "$(id -u)" -eq 0 ]; then
  [ ! -e "$mimeapps" ] || fail "a root install wrote $mimeapps"
else
  grep -qx 'x-scheme-handler/tolvi=app.tolvi.Tolvi.desktop' "$mimeapps" || fail "handler not set"
fi
rm -f "$mimeapps"

# The handler for a user: set where none was chosen, once, and never over another.
handler() { in_home "$1" "$prefix" bash "$source/scripts/default-handler.sh" >/dev/null; }
handler "$home"
grep -qx 'x-scheme-handler/tolvi=app.tolvi.Tolvi.desktop' "$mimeapps" || fail "handler not set"
handler "$home"
[ "$(grep -c '^x-scheme-handler/tolvi=' "$mimeapps")" -eq 1 ] || fail "handler written twice"

other="$tmp/other"
mkdir -p "$other/.config"
cat >"$prefix/share/applications/other.desktop" <<'ENTRY'
[Desktop Entry]
Type=Application
Name=Other
Exec=true %u
MimeType=x-scheme-handler/tolvi;
ENTRY
printf '[Default Applications]\nx-scheme-handler/tolvi=other.desktop\n' >"$other/.config/mimeapps.list"
handler "$other"
grep -qx 'x-scheme-handler/tolvi=other.desktop' "$other/.config/mimeapps.list" \
  || fail "the other handler was replaced"
grep -q 'app.tolvi.Tolvi' "$other/.config/mimeapps.list" && fail "Tolvi written beside the other handler"
echo "install ok"
