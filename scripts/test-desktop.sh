#!/usr/bin/env bash
# Runs CTest (or, with --bench, every benchmark) inside a private headless
# desktop: a session bus of its own, Xvfb with openbox, and sound servers with
# a null sink: PulseAudio, and PipeWire with its PulseAudio service and
# WirePlumber, side by side, each in a runtime folder of its own.
# Usage: test-desktop.sh [--bench] [--sound pulseaudio|pipewire|both] BUILD_DIR [ctest arguments...]
# The first server named is everyone's default; the other is reached through
# TOLVI_SOUND_<NAME> (a PULSE_SERVER address), which the tests that run on
# both servers use. Default: both, PulseAudio first. Where PulseAudio is not
# installed (Debian 12's pulseaudio conflicts with pipewire-audio, the sound
# server of a GNOME desktop), "both" runs PipeWire alone and the tests meant
# for PulseAudio are skipped with the reason in TOLVI_SOUND_PULSEAUDIO_SKIPPED.
set -u

mode=test
sound=both
while :; do
  case "${1:-}" in
    --bench) mode=bench; shift ;;
    --sound) sound=$2; shift 2 ;;
    *) break ;;
  esac
done
case $sound in
  both) servers=(pulseaudio pipewire) ;;
  pulseaudio|pipewire) servers=("$sound") ;;
  *) echo "unknown sound server: $sound"; exit 2 ;;
esac
if [ "$sound" = both ] && ! command -v pulseaudio >/dev/null; then
  servers=(pipewire)
  export TOLVI_SOUND_PULSEAUDIO_SKIPPED="PulseAudio is not installed here (Debian 12's pulseaudio conflicts with pipewire-audio): the sound tests ran on PipeWire"
  [ -n "${TOLVI_DESKTOP_BUS:-}" ] || echo "Sound: PipeWire only; the PulseAudio rows are skipped (pulseaudio is not installed)."
elif [ "$sound" = pipewire ]; then
  export TOLVI_SOUND_PULSEAUDIO_SKIPPED="the test desktop runs PipeWire alone (--sound pipewire)"
elif [ "$sound" = pulseaudio ]; then
  export TOLVI_SOUND_PIPEWIRE_SKIPPED="the test desktop runs PulseAudio alone (--sound pulseaudio)"
fi
if [ ! -d "${1:-}" ]; then
  echo "test-desktop.sh: '${1:-}' is not a build folder. Usage: test-desktop.sh [--bench] [--sound SERVER] BUILD_DIR [ctest arguments...]" >&2
  exit 2
fi
build=$(cd "$1" && pwd); shift
here=$(cd "$(dirname "$0")" && pwd)

# The desktop's programs come with the test packages.
for tool in dbus-run-session Xvfb openbox xprop ctest; do
  if ! command -v "$tool" >/dev/null; then
    echo "test-desktop.sh: $tool is missing, so there is no test desktop. scripts/setup.sh test" \
         "installs what it needs (make test runs it first)." >&2
    exit 1
  fi
done

# Everything below runs on a private session bus that ends with us.
if [ -z "${TOLVI_DESKTOP_BUS:-}" ]; then
  export TOLVI_DESKTOP_BUS=1
  exec dbus-run-session -- bash "$0" $([ $mode = bench ] && echo --bench) --sound "$sound" \
    "$build" "$@"
fi

tmp=$(mktemp -d /tmp/tolvi-desktop.XXXXXX)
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
export HOME_FOR_DESKTOP="$tmp/home"
mkdir -p "$HOME_FOR_DESKTOP"

# X server on a free display, then a window manager that raises on activate.
# Its screen saver never starts by itself (no test gives input for ten
# minutes); tests that want it force it on.
exec 3>"$tmp/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -s 0 -nolisten tcp -noreset >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
if [ ! -s "$tmp/display" ]; then echo "Xvfb did not start:"; cat "$tmp/xvfb.log"; exit 1; fi
export DISPLAY=":$(head -n1 "$tmp/display")"
openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
pids+=($!)
wm=
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && wm=1 && break
  sleep 0.05
done
if [ -z "$wm" ]; then
  echo "openbox did not start on the test X server within five seconds; the tests need a window manager:"
  cat "$tmp/openbox.log"
  exit 1
fi

# Waits up to five seconds for a socket.
wait_socket() {
  for _ in $(seq 100); do [ -S "$1" ] && return 0; sleep 0.05; done
  echo "$2 did not start"; return 1
}

# PulseAudio with a null sink; started without DISPLAY so libdbus launches no stray bus.
start_pulseaudio() {
  env -u DISPLAY pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
    --log-target=file:"$tmp/pulse.log" \
    -L "module-native-protocol-unix" \
    -L "module-null-sink sink_name=tolvi_null" \
    -L "module-always-sink" >/dev/null 2>&1 &
  pids+=($!)
  wait_socket "$XDG_RUNTIME_DIR/pulse/native" PulseAudio || return 1
  export TOLVI_SOUND_PULSEAUDIO="unix:$XDG_RUNTIME_DIR/pulse/native"
}

# PipeWire, WirePlumber and PipeWire's PulseAudio service, as Debian's desktop
# runs them, in folders of their own. The graph runs in long cycles (8192
# frames, 170 ms): on a loaded test machine nothing schedules PipeWire in real
# time, and a missed short cycle would be recorded as a gap that no player made.
start_pipewire() {
  local pw="$tmp/pipewire"
  mkdir -p -m 700 "$pw/runtime" && mkdir -p "$pw/config/pipewire/pipewire.conf.d" "$pw/state" "$pw/data"
  cat >"$pw/config/pipewire/pipewire.conf.d/tolvi-test.conf" <<'CONF'
context.properties = {
    default.clock.rate = 48000
    default.clock.quantum = 8192
    default.clock.min-quantum = 8192
    default.clock.max-quantum = 8192
}
CONF
  # WirePlumber manages the null sink only: no sound cards, cameras or
  # Bluetooth, whose monitors need logind and the system bus (a container or
  # a minimal machine has neither, and WirePlumber quits without them).
  mkdir -p "$pw/config/wireplumber/main.lua.d" "$pw/config/wireplumber/bluetooth.lua.d"
  cat >"$pw/config/wireplumber/main.lua.d/80-tolvi-test.lua" <<'LUA'
alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
LUA
  echo 'bluez_monitor.enabled = false' >"$pw/config/wireplumber/bluetooth.lua.d/80-tolvi-test.lua"
  local env=(env -u DISPLAY XDG_RUNTIME_DIR="$pw/runtime" XDG_CONFIG_HOME="$pw/config"
             XDG_STATE_HOME="$pw/state" XDG_DATA_HOME="$pw/data")
  "${env[@]}" pipewire >"$tmp/pipewire.log" 2>&1 &
  pids+=($!)
  wait_socket "$pw/runtime/pipewire-0" PipeWire || return 1
  "${env[@]}" wireplumber >"$tmp/wireplumber.log" 2>&1 &
  local wireplumber=$!
  pids+=($wireplumber)
  "${env[@]}" pipewire-pulse >"$tmp/pipewire-pulse.log" 2>&1 &
  pids+=($!)
  wait_socket "$pw/runtime/pulse/native" pipewire-pulse || return 1
  local server="unix:$pw/runtime/pulse/native"
  PULSE_SERVER=$server pactl load-module module-null-sink sink_name=tolvi_null >/dev/null || return 1
  # The default sink is kept by WirePlumber, which may still be starting.
  local sink=
  for _ in $(seq 100); do
    kill -0 "$wireplumber" 2>/dev/null || break
    PULSE_SERVER=$server pactl set-default-sink tolvi_null 2>/dev/null &&
      PULSE_SERVER=$server pactl info 2>/dev/null | grep -q '^Default Sink: tolvi_null$' &&
      sink=tolvi_null && break
    sleep 0.05
  done
  # Without WirePlumber no stream is ever linked to a sink: every sound test
  # would fail on its own, so the desktop stops here and says why.
  if ! kill -0 "$wireplumber" 2>/dev/null; then
    echo "WirePlumber is not running (see its log below): PipeWire plays nothing without it."
    return 1
  fi
  if [ -z "$sink" ]; then
    echo "WirePlumber did not make the null sink PipeWire's default within five seconds."
    return 1
  fi
  export TOLVI_SOUND_PIPEWIRE=$server
}

for server in "${servers[@]}"; do
  if ! "start_$server"; then
    for log in "$tmp"/*.log; do echo "== $log"; tail -n 20 "$log"; done
    exit 1
  fi
done
# The first server is everyone's default.
case ${servers[0]} in
  pulseaudio) export PULSE_SERVER=$TOLVI_SOUND_PULSEAUDIO ;;
  pipewire) export PULSE_SERVER=$TOLVI_SOUND_PIPEWIRE ;;
esac

# intercept_tls_get_addr=0: GCC 12's runtime takes a dynamic TLS block that
# malloc placed 16 bytes past a page boundary for one with a pre-2.25 glibc
# header, reads a bogus range from the allocator's own chunk header and
# crashes the exit leak check scanning it (about one thread and module in 128,
# e.g. libjpeg's, through the image plugin). Leak checking keeps those blocks
# as roots without it: they are allocated by the dynamic linker, whose
# allocations LeakSanitizer always counts as reachable.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export GST_REGISTRY="$build/gst-registry.bin"
export QT_LOGGING_RULES="${QT_LOGGING_RULES:-qt.qpa.*=false}"

if [ $mode = bench ]; then
  rc=0
  for b in "$build"/bench/*_bench; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b" "$@" || rc=1
  done
  exit $rc
fi

# CTest in its own process group, so a stuck test is stopped with everything it started.
setsid ctest --test-dir "$build" --output-on-failure --no-tests=error "$@" &
ctest_pid=$!
pids+=("-$ctest_pid")
wait $ctest_pid
exit $?
