#!/usr/bin/env bash
# Installs the Debian packages Tolvi needs, in one apt-get call, and never
# removes one: the user's desktop stays as it was.
# Usage: setup.sh [run|test|bench]
#   run    what building, running and installing need (make run, make install)
#   test   that and the private test desktop (make test)
#   bench  that and the benchmarks (make bench)
# Does nothing when everything is present already. A package that cannot be
# installed without removing another (pulseaudio beside pipewire-audio, as a
# GNOME desktop has) is skipped, and said so.
set -euo pipefail

need=${1:-run}

# Building, running and installing.
run_packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git
  # libraries
  qt6-base-dev qt6-base-private-dev qt6-multimedia-dev qt6-tools-dev qt6-l10n-tools qt6-svg-dev
  qt6-translations-l10n
  nlohmann-json3-dev libsqlite3-dev libicu-dev libfontconfig-dev
  libtesseract-dev tesseract-ocr-eng tesseract-ocr-kor
  libxcb1-dev libxcb-ewmh-dev libxcb-image0-dev libxcb-res0-dev libxcb-screensaver0-dev libxcb-dpms0-dev
  # Qt's Wayland platform, and our own Wayland client of the compositor's window list
  qt6-wayland libwayland-dev libwayland-bin
  libsodium-dev libssl-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav libpulse-dev
  # DejaVu Sans ExtraLight, the light weight, is only in -extra
  fonts-nanum fonts-dejavu-core fonts-dejavu-extra
  # the desktop entry, the autostart entry, the tolvi: handler and their checks
  desktop-file-utils libglib2.0-bin
)

# The tests and the headless desktop they run in.
test_packages=(
  libgtest-dev libgmock-dev
  xvfb xauth openbox xdotool x11-utils dbus dbus-x11 playerctl at-spi2-core
  # headless Wayland desktops for the workspace tests: wlroots, KWin, GNOME Shell, Weston
  sway kwin-wayland gnome-shell weston
  # a terminal, in its default font, for the screen reading tests
  xterm
  # a real status-notifier watcher and tray, and an XEmbed tray, for the tray item tests
  haskell-status-notifier-item-utils haskell-gtk-sni-tray-utils trayer
  # both sound servers: PipeWire with its PulseAudio service, and PulseAudio
  # where it can stand beside what the machine has; pactl and parec come alone
  pipewire pipewire-pulse wireplumber pulseaudio pulseaudio-utils
  sox python3
  # update tests: a certificate made at test time, feeds signed by minisign
  openssl minisign
)

# The benchmarks (they run in the test desktop too).
bench_packages=(
  "${test_packages[@]}"
  libbenchmark-dev libxcb-damage0-dev
)

packages=("${run_packages[@]}")
case $need in
  run) ;;
  test) packages+=("${test_packages[@]}") ;;
  bench) packages+=("${bench_packages[@]}") ;;
  *) echo "setup.sh: unknown set '$need' (run, test or bench)" >&2; exit 2 ;;
esac

# Installed, or installed with its triggers still to run (another apt is busy).
installed=" $(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null |
  awk '$2 == "installed" || $2 ~ /^triggers-/ { print $1 }' | tr '\n' ' ') "
missing=()
for p in "${packages[@]}"; do
  [[ $installed == *" $p "* || " ${missing[*]} " == *" $p "* ]] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# Another apt, or unattended upgrades on a fresh machine, may hold the
# package manager's lock: wait for it rather than fail.
apt=($sudo apt-get -o DPkg::Lock::Timeout=300)
# The packages apt would remove to install `$@`, one a line.
removals() {
  { "${apt[@]}" -s install --no-install-recommends "$@" 2>/dev/null || true; } |
    sed -n 's/^Remv \([^ ]*\).*/\1/p'
}

# Leaves out of `missing` each package that would remove another, and says so.
skip_removals() {
  [ -n "$(removals "${missing[@]}")" ] || return 0
  local keep=() p removed
  for p in "${missing[@]}"; do
    removed=$(removals "$p" | tr '\n' ' ')
    if [ -n "$removed" ]; then
      echo "Skipped $p: installing it would remove ${removed% }."
    else
      keep+=("$p")
    fi
  done
  missing=(${keep[@]+"${keep[@]}"})
}

# With the package lists at hand first: a machine that has all it can have
# asks the network nothing.
skip_removals
[ ${#missing[@]} -eq 0 ] && exit 0
"${apt[@]}" update -qq
skip_removals
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
# --no-remove: should apt still want to remove anything, it stops instead.
"${apt[@]}" install -y --no-install-recommends --no-remove "${missing[@]}"
