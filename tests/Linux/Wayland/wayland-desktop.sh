#!/usr/bin/env bash
# Runs a command inside a private headless Wayland desktop, started for it
# alone and stopped after it: sway (wlroots), KWin, GNOME Shell with Tolvi's
# extension enabled in a profile of its own, or Weston (a compositor that tells
# nobody which window is in front). Each has a session bus of its own, so
# Tolvi's bus names never meet another test's; the X server of the test
# desktop is out of reach (DISPLAY is unset). No GPU is needed: each draws in
# software.
# gnome-outdated is GNOME Shell with Tolvi's extension made for another
# version of the Shell, which the Shell refuses.
# Usage: wayland-desktop.sh sway|kwin|gnome|gnome-outdated|weston BUILD_DIR COMMAND [ARGUMENTS...]
# The command finds WAYLAND_DISPLAY, TOLVI_TEST_DESKTOP (the desktop's name)
# and, for sway, SWAYSOCK.
set -u
desktop=$1
build=$(cd "$2" && pwd)
shift 2
here=$(cd "$(dirname "$0")" && pwd)

if [ -z "${TOLVI_WAYLAND_BUS:-}" ]; then
  export TOLVI_WAYLAND_BUS=1
  exec dbus-run-session -- bash "$0" "$desktop" "$build" "$@"
fi

tmp=$(mktemp -d /tmp/tolvi-wayland.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -- "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export XDG_RUNTIME_DIR="$tmp/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK
log="$tmp/$desktop.log"
socket="tolvi-$desktop"

fail() {
  echo "$1"
  tail -n 40 "$log"
  exit 1
}

# Waits up to 30 seconds for a condition (a command).
wait_for() {
  for _ in $(seq 600); do "$@" && return 0; sleep 0.05; done
  return 1
}
owned() { dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
  org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'; }

case $desktop in
  sway)
    cat >"$tmp/sway.config" <<'CONFIG'
xwayland disable
output HEADLESS-1 resolution 1280x800
CONFIG
    # Sway refuses to run as root. In a user namespace it runs as an ordinary
    # user that is root outside, so its sockets stay open to this user. A
    # chroot or a container may refuse new namespaces: sway then runs as a
    # user of its own, with no name, in a runtime folder of its own whose
    # sockets are linked into ours (root reaches them all the same).
    as_user=()
    runtime=$XDG_RUNTIME_DIR
    if [ "$(id -u)" -eq 0 ]; then
      if unshare --user --map-user=1000 --map-group=1000 true 2>/dev/null; then
        as_user=(unshare --user --map-user=1000 --map-group=1000)
      else
        uid=64000
        while getent passwd "$uid" >/dev/null || getent group "$uid" >/dev/null; do uid=$((uid + 1)); done
        if ! setpriv --reuid="$uid" --regid="$uid" --clear-groups true 2>/dev/null; then
          echo "Skipped: sway won't run as root, and this machine allows neither a user namespace" \
               "(unshare --user) nor a switch to another user (setpriv) to run it otherwise."
          exit 77
        fi
        as_user=(setpriv --reuid="$uid" --regid="$uid" --clear-groups)
        runtime="$tmp/sway-runtime"
        mkdir -m 700 "$runtime" && chown "$uid:$uid" "$runtime"
        chmod 711 "$tmp" && chmod 644 "$tmp/sway.config"
      fi
    fi
    XDG_RUNTIME_DIR=$runtime HOME=$runtime WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
      "${as_user[@]}" sway -c "$tmp/sway.config" >"$log" 2>&1 &
    pids+=($!)
    wait_for compgen -G "$runtime/sway-ipc.*.sock" >/dev/null || fail "sway did not start"
    wait_for compgen -G "$runtime/wayland-*.lock" >/dev/null || fail "sway made no Wayland socket"
    socket=$(cd "$runtime" && compgen -G "wayland-*" | grep -v lock | head -n1)
    if [ "$runtime" != "$XDG_RUNTIME_DIR" ]; then
      ln -s "$runtime/$socket" "$XDG_RUNTIME_DIR/$socket"
      ln -s "$(compgen -G "$runtime/sway-ipc.*.sock" | head -n1)" "$XDG_RUNTIME_DIR/sway-ipc.sock"
    fi
    SWAYSOCK=$(compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*sock" | head -n1)
    export SWAYSOCK
    ;;
  kwin)
    # KWin's binary carries a file capability that a container may not grant;
    # a copy without it runs the same.
    cp /usr/bin/kwin_wayland "$tmp/kwin_wayland"
    QT_QPA_PLATFORM=offscreen KWIN_COMPOSE=Q "$tmp/kwin_wayland" --virtual --no-lockscreen \
      --socket "$socket" --width 1280 --height 800 >"$log" 2>&1 &
    pids+=($!)
    wait_for owned org.kde.KWin || fail "KWin did not start"
    ;;
  gnome|gnome-outdated)
    # GNOME Shell wants a system bus (logind's); a private one, with nobody on it.
    dbus-daemon --session --address="unix:path=$tmp/system_bus" --nofork --nopidfile \
      >/dev/null 2>&1 &
    pids+=($!)
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$tmp/system_bus"
    profile="$tmp/profile"
    extensions="$profile/data/gnome-shell/extensions"
    mkdir -p "$profile/home" "$profile/cache" "$profile/config/glib-2.0/settings" "$extensions"
    major=$(gnome-shell --version | grep -o '[0-9]\+' | head -n1)
    form=45
    [ "$major" -lt 45 ] && form=43
    cp -r "$build/Linux/gnome-shell/$form/tolvi@tolvi.app" "$extensions/"
    if [ "$desktop" = gnome-outdated ]; then
      sed -i "s/\"shell-version\": \[.*\]/\"shell-version\": [\"$((major - 1))\"]/" \
        "$extensions/tolvi@tolvi.app/metadata.json"
      grep -q "\"shell-version\": \[\"$((major - 1))\"\]" "$extensions/tolvi@tolvi.app/metadata.json" ||
        fail "the extension's versions could not be changed"
    fi
    # A second extension, for the tests alone, brings a window to the front
    # (GNOME Shell offers no other way to programs).
    activate="$extensions/tolvi-test-activate@tolvi.app"
    mkdir -p "$activate"
    sed "s/@SHELL_VERSION@/$major/" "$here/gnome-test-activate/metadata.json" >"$activate/metadata.json"
    if [ $form = 43 ]; then
      { echo "const {Gio} = imports.gi;"; cat "$here/gnome-test-activate/activator.js"
        echo "function init() { return new Activator(); }"; } >"$activate/extension.js"
    else
      { echo "import Gio from 'gi://Gio';"; cat "$here/gnome-test-activate/activator.js"
        echo "export default class extends Activator {}"; } >"$activate/extension.js"
    fi
    cat >"$profile/config/glib-2.0/settings/keyfile" <<'SETTINGS'
[org/gnome/shell]
enabled-extensions=['tolvi@tolvi.app', 'tolvi-test-activate@tolvi.app']
disable-user-extensions=false
welcome-dialog-last-shown-version='999'
SETTINGS
    HOME="$profile/home" XDG_CONFIG_HOME="$profile/config" XDG_DATA_HOME="$profile/data" \
      XDG_CACHE_HOME="$profile/cache" GSETTINGS_BACKEND=keyfile \
      gnome-shell --headless --wayland --no-x11 --virtual-monitor 1280x800 \
      --wayland-display="$socket" >"$log" 2>&1 &
    pids+=($!)
    if [ "$desktop" = gnome-outdated ]; then
      wait_for owned org.gnome.Shell || fail "GNOME Shell did not start"
    else
      wait_for owned app.tolvi.Tolvi.ShellExtension || fail "GNOME Shell or its extension did not start"
    fi
    wait_for owned app.tolvi.Tolvi.TestActivate || fail "the test extension did not start"
    ;;
  weston)
    weston --backend=headless-backend.so --socket="$socket" --idle-time=0 >"$log" 2>&1 &
    pids+=($!)
    ;;
  *)
    echo "unknown desktop: $desktop"
    exit 2
    ;;
esac
wait_for test -S "$XDG_RUNTIME_DIR/$socket" || fail "$desktop made no Wayland socket"
export WAYLAND_DISPLAY=$socket TOLVI_TEST_DESKTOP=$desktop

"$@"
rc=$?
[ $rc -ne 0 ] && { echo "== $desktop's log"; tail -n 30 "$log"; }
exit $rc
