#!/usr/bin/env bash
# Runs CTest (or, with --bench, every benchmark) inside a private headless
# desktop: a session bus of its own, Xvfb with openbox, a PulseAudio null sink.
# Usage: test-desktop.sh [--bench] BUILD_DIR [ctest arguments...]
set -u

mode=test
if [ "${1:-}" = "--bench" ]; then mode=bench; shift; fi
build=$(cd "$1" && pwd); shift
here=$(cd "$(dirname "$0")" && pwd)

# Everything below runs on a private session bus that ends with us.
if [ -z "${TOLVI_DESKTOP_BUS:-}" ]; then
  export TOLVI_DESKTOP_BUS=1
  exec dbus-run-session -- bash "$0" $([ $mode = bench ] && echo --bench) "$build" "$@"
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
exec 3>"$tmp/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
if [ ! -s "$tmp/display" ]; then echo "Xvfb did not start:"; cat "$tmp/xvfb.log"; exit 1; fi
export DISPLAY=":$(head -n1 "$tmp/display")"
openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done

# PulseAudio with a null sink; started without DISPLAY so libdbus launches no stray bus.
env -u DISPLAY pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
  --log-target=file:"$tmp/pulse.log" \
  -L "module-native-protocol-unix" \
  -L "module-null-sink sink_name=tolvi_null" \
  -L "module-always-sink" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/pulse/native" ] && break; sleep 0.05; done

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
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
