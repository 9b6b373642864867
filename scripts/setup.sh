#!/usr/bin/env bash
# Installs the Debian packages Tolvi needs, in one apt-get call, and never
# removes one: the user's desktop stays as it was.
# Usage: setup.sh [run|test|bench]
#   run    what building, running and installing need (make run, make install)
#   test   that and the private test desktop (make test)
#   bench  that and the benchmarks (make bench)
# Does nothing when everything is present already, and asks the network
# nothing then. A package that cannot be installed without removing another
# (pulseaudio beside pipewire-audio, as a GNOME desktop has) is skipped, and so
# is one the package lists don't hold; both are named.
# Every way it stops ends with a sentence: what failed, what was done and what
# to do. It exits non-zero only where it could not install what was needed.
set -uo pipefail

need=${1:-run}

# Building, running and installing.
run_packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git
  # libraries
  qt6-base-dev qt6-base-private-dev qt6-multimedia-dev qt6-tools-dev qt6-l10n-tools qt6-svg-dev
  qt6-translations-l10n
  nlohmann-json3-dev libsqlite3-dev libicu-dev libfontconfig-dev libjpeg-dev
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
  # a terminal, in its default font, and GTK windows, for the screen reading tests
  xterm python3-gi gir1.2-gtk-3.0
  # a screen reader's side of the accessibility bus, from Python
  gir1.2-atspi-2.0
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
  *) echo "setup.sh: unknown set '$need' (run, test or bench)." >&2; exit 2 ;;
esac

# Stops the set-up, saying why and what the user can do.
stop() {
  echo "Set-up stopped: $*" >&2
  exit 1
}

for tool in dpkg-query apt-get; do
  command -v "$tool" >/dev/null ||
    stop "$tool is not here. This set-up installs Debian 12's packages with dpkg and apt;" \
         "on another system install the packages listed in scripts/setup.sh by hand."
done

# Installed, or installed with its triggers still to run (another apt is busy).
# dpkg-query exits 1 when it knows any package asked for not at all, as on a
# machine that has none of them; its answer is whole all the same.
status=$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null)
installed=" $(awk '$2 == "installed" || $2 ~ /^triggers-/ { print $1 }' <<<"$status" | tr '\n' ' ') "
missing=()
for p in "${packages[@]}"; do
  [[ $installed == *" $p "* || " ${missing[*]} " == *" $p "* ]] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

export DEBIAN_FRONTEND=noninteractive
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null ||
    stop "${#missing[@]} packages are missing and this user is neither root nor has sudo, so nothing" \
         "was installed. As root run: apt-get install --no-install-recommends ${missing[*]}"
  sudo=(sudo)
fi
# Another apt, or unattended upgrades on a fresh machine, may hold the
# package manager's lock: wait for it rather than fail.
apt=("${sudo[@]}" apt-get -o DPkg::Lock::Timeout=300)
# A simulation needs no root and takes no lock.
simulate=(apt-get -s -o Debug::NoLocking=1 install --no-install-recommends)

# Why an apt command failed, from what it printed.
apt_reason() {
  local out=$1
  if grep -qE 'Could not get lock|Unable to acquire the dpkg frontend lock|Unable to lock' <<<"$out"; then
    echo "another package manager (apt, or unattended upgrades) held the lock for more than five minutes"
  elif grep -qE 'Temporary failure resolving|Could not resolve|Failed to fetch|Unable to connect|Could not connect|Network is unreachable|Connection (failed|timed out|refused)' <<<"$out"; then
    echo "the package archive could not be reached (no network, or wrong apt sources)"
  elif grep -qE 'sudoers|password is required|incorrect password|a terminal is required' <<<"$out"; then
    echo "sudo did not allow it"
  elif grep -q 'remove is disabled' <<<"$out"; then
    echo "apt wanted to remove a package, which this set-up never does"
  else
    local last
    last=$(grep -E '^(E|W): ' <<<"$out" | tail -n 1)
    echo "apt-get failed${last:+ ($last)}"
  fi
}

# What the package lists don't hold: apt's own words for it, one a line.
not_found_in() {
  sed -n -e 's/^E: Unable to locate package \(.*\)$/\1/p' \
         -e "s/^E: Package '\\(.*\\)' has no installation candidate\$/\\1/p" <<<"$1"
}

# Takes the named packages (one a line) out of `missing`.
drop_missing() {
  local keep=() p names=$'\n'"$1"$'\n'
  for p in "${missing[@]}"; do
    [[ $names == *$'\n'"$p"$'\n'* ]] || keep+=("$p")
  done
  missing=(${keep[@]+"${keep[@]}"})
}

# The packages apt would remove to install `$@`, one a line.
removals() {
  LC_ALL=C "${simulate[@]}" "$@" 2>/dev/null | sed -n 's/^Remv \([^ ]*\).*/\1/p'
}

unfound=()
plan_error=
# Leaves out of `missing` each package the lists don't hold and each that
# would remove another. Before the lists are refreshed (`plan first`) nothing
# is left out for not being found: the refresh may bring it.
plan() {
  local out names p planned=
  while [ ${#missing[@]} -gt 0 ]; do
    if out=$(LC_ALL=C "${simulate[@]}" "${missing[@]}" 2>&1); then planned=1; break; fi
    [ "${1:-}" = first ] && return 0
    names=$(not_found_in "$out")
    if [ -z "$names" ]; then
      plan_error=$(apt_reason "$out")
      return 1
    fi
    drop_missing "$names"
    while read -r p; do unfound+=("$p"); done <<<"$names"
  done
  [ -n "$planned" ] && grep -q '^Remv ' <<<"$out" || return 0
  kept=()
  split_removers "${missing[@]}"
  missing=(${kept[@]+"${kept[@]}"})
}

# Sorts `$@` into `kept` and the packages that alone would remove another
# (said as skipped), halving the set while a half would remove something: a
# few simulations, not one for each of a hundred packages.
split_removers() {
  local removed
  removed=$(removals "$@" | tr '\n' ' ')
  if [ -z "$removed" ]; then
    kept+=("$@")
  elif [ $# -eq 1 ]; then
    echo "Skipped $1: installing it would remove ${removed% }."
  else
    local half=$(($# / 2))
    split_removers "${@:1:half}"
    split_removers "${@:half+1}"
  fi
}

# Says what was left out and why; the caller decides the exit.
report_left_out() {
  [ ${#unfound[@]} -eq 0 ] ||
    echo "Not installed: ${unfound[*]}: this machine's package lists don't hold them" \
         "(Debian 12 main does: check /etc/apt/sources.list). What needs them will fail or be skipped."
}

# With the package lists at hand first: a machine that has all it can have
# asks the network nothing.
plan first
[ ${#missing[@]} -eq 0 ] && exit 0

if [ ${#sudo[@]} -gt 0 ] && ! sudo true; then
  stop "sudo did not allow installing ${#missing[@]} missing packages, so nothing was installed." \
       "Run make again as a user who may use sudo, or as root."
fi
update_failed=
if ! out=$(LC_ALL=C "${apt[@]}" update -qq 2>&1); then
  update_failed=$(apt_reason "$out")
  echo "Could not refresh the package lists: $update_failed. Going on with the lists this machine has."
fi

if ! plan; then
  stop "apt can't plan installing ${missing[*]}: $plan_error. Nothing was installed; apt-get install" \
       "--no-install-recommends ${missing[*]} shows apt's own words."
fi
if [ ${#missing[@]} -eq 0 ]; then
  if [ ${#unfound[@]} -gt 0 ]; then
    report_left_out
    [ -n "$update_failed" ] && stop "nothing could be installed, as $update_failed. Try again once it can be reached."
    stop "none of the missing packages could be installed. Check this machine's apt sources and try again."
  fi
  exit 0
fi

echo "Installing: ${missing[*]}"
log=$(mktemp)
# --no-remove: should apt still want to remove anything, it stops instead.
LC_ALL=C "${apt[@]}" install -y --no-install-recommends --no-remove "${missing[@]}" 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
out=$(cat "$log"); rm -f "$log"
if [ "$rc" -ne 0 ]; then
  report_left_out
  stop "installing the packages failed: $(apt_reason "$out"). apt-get's own words are above;" \
       "nothing is built until the packages are in. Mend that and run make again."
fi
report_left_out
exit 0
