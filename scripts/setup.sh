#!/usr/bin/env bash
# Installs every Debian package Tolvi needs to build, run and test, in one
# apt-get call. Does nothing when everything is present already.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  # libraries
  qt6-base-dev qt6-base-private-dev qt6-multimedia-dev qt6-tools-dev qt6-l10n-tools qt6-svg-dev
  qt6-translations-l10n
  nlohmann-json3-dev libsqlite3-dev libicu-dev
  libtesseract-dev tesseract-ocr-eng tesseract-ocr-kor
  libxcb1-dev libxcb-ewmh-dev libxcb-image0-dev libxcb-res0-dev libxcb-screensaver0-dev libxcb-dpms0-dev
  libxcb-damage0-dev
  libsodium-dev libssl-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav libpulse-dev
  # DejaVu Sans ExtraLight, the light weight, is only in -extra
  fonts-nanum fonts-dejavu-core fonts-dejavu-extra
  # the desktop entry, the autostart entry, the tolvi: handler and their checks
  desktop-file-utils libglib2.0-bin
  # headless desktop for the tests
  xvfb xauth openbox xdotool x11-utils dbus dbus-x11 playerctl at-spi2-core
  # a terminal, in its default font, for the screen reading tests
  xterm
  # a real status-notifier watcher and tray, and an XEmbed tray, for the tray item tests
  haskell-status-notifier-item-utils haskell-gtk-sni-tray-utils trayer
  # both sound servers: PulseAudio, and PipeWire with its PulseAudio service
  pulseaudio pipewire pipewire-pulse wireplumber
  sox python3
  # update tests: a certificate made at test time, feeds signed by minisign
  openssl minisign
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Another apt, or unattended upgrades on a fresh machine, may hold the
# package manager's lock: wait for it rather than fail.
lock_wait=(-o DPkg::Lock::Timeout=300)
$sudo apt-get "${lock_wait[@]}" update -qq
$sudo apt-get "${lock_wait[@]}" install -y --no-install-recommends "${missing[@]}"
