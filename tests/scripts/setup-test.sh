#!/usr/bin/env bash
# The set-up script on machines this one isn't: stand-ins for dpkg-query,
# apt-get, sudo and id (tests/scripts/stand-ins) play a machine with nothing,
# with everything, with part, and apt's ways of failing. Each row checks the
# exit status, what reached `apt-get install` and the words the user reads.
# Usage: setup-test.sh SETUP_SCRIPT
set -u
setup=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
stand_ins=$(cd "$(dirname "$0")/stand-ins" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# Packages only the tests use, never installed for `make run`.
test_only="xvfb openbox sway kwin-wayland libgtest-dev pulseaudio minisign"

# row NAME SET [key=value...] -- expectations
#   set-up:   lists=none (a new machine's: nothing known before a refresh)
#             installed=a,b  unknown=a,b  removes=pkg:victim  update-fails=TEXT
#             states=pkg:status,... (dpkg's status for those instead of "installed")
#             install-fails=TEXT  uid=N  sudo=none|refuses
#   expected: rc=N  says=REGEX  installs=a,b  never=a,b  network=yes|no
row() {
  local name=$1 set=$2; shift 2
  local state="$work/$name" bin="$work/$name.bin" kv key value
  rm -rf "$state" "$bin"; mkdir -p "$state" "$bin"
  : >"$state/installed"
  touch "$state/lists"
  ln -s "$stand_ins/dpkg-query" "$stand_ins/apt-get" "$stand_ins/id" "$bin/"
  local sudo=yes
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    key=${1%%=*} value=${1#*=}; shift
    case $key in
      installed|unknown) tr ',' '\n' <<<"$value" >"$state/$key" ;;
      removes) tr ',:' '\n ' <<<"$value" >"$state/removes" ;;
      states) tr ',:' '\n ' <<<"$value" >"$state/states" ;;
      update-fails|install-fails) printf '%s\n' "$value" >"$state/$key" ;;
      uid) echo "$value" >"$state/uid" ;;
      lists) rm -f "$state/lists" ;;
      sudo) sudo=$value ;;
    esac
  done
  shift
  [ "$sudo" = none ] || ln -s "$stand_ins/sudo" "$bin/"
  [ "$sudo" = refuses ] && touch "$state/sudo-refuses"
  # Only the tools the script and the stand-ins use: no real sudo or apt.
  local tool
  for tool in awk sed tr grep cat mktemp tee rm touch true; do ln -s "$(type -P "$tool")" "$bin/"; done

  local out rc
  out=$(env -i PATH="$bin" STAND_IN="$state" HOME="$work" /bin/bash "$setup" "$set" 2>&1 </dev/null)
  rc=$?
  local installs
  installs=" $(sed -n 's/^install //p' "$state/calls" 2>/dev/null | tr '\n' ' ') "

  local broken=() p
  for kv in "$@"; do
    key=${kv%%=*} value=${kv#*=}
    case $key in
      rc) [ "$rc" = "$value" ] || broken+=("exit status $rc, expected $value") ;;
      says) grep -qE -- "$value" <<<"$out" || broken+=("no words matching /$value/") ;;
      installs)
        for p in ${value//,/ }; do [[ $installs == *" $p "* ]] || broken+=("$p not installed"); done ;;
      never)
        for p in ${value//,/ }; do [[ $installs == *" $p "* ]] && broken+=("$p installed"); done ;;
      network)
        if [ "$value" = no ] && grep -qE '^(update|install)' "$state/calls" 2>/dev/null; then
          broken+=("apt asked the network: $(grep -E '^(update|install)' "$state/calls" | cut -c1-60 | tr '\n' ';')")
        fi ;;
    esac
  done
  # Every stop says why: a failing set-up's last line is a sentence of ours.
  if [ "$rc" -ne 0 ] && ! tail -n 1 <<<"$out" | grep -q '^Set-up stopped: '; then
    broken+=("stopped without saying why")
  fi
  if [ ${#broken[@]} -gt 0 ]; then
    failures=$((failures + 1))
    echo "FAILED $name (setup.sh $set): ${broken[*]}"
    echo "  apt-get calls: $(tr '\n' ';' 2>/dev/null <"$state/calls" | cut -c1-300)"
    sed 's/^/  | /' <<<"$out" | tail -n 12
  else
    echo "ok     $name"
  fi
}

row nothing-installed-run run lists=none -- \
  rc=0 says='^Installing: ' installs=build-essential,cmake,qt6-base-dev,fonts-nanum never="${test_only// /,}"
row nothing-installed-test test lists=none -- \
  rc=0 installs=qt6-base-dev,xvfb,sway,libgtest-dev,pulseaudio
row everything-installed run installed='*' -- \
  rc=0 network=no
row everything-installed-test test installed='*' -- \
  rc=0 network=no
# A package whose triggers wait for another apt to finish is installed; one
# removed with its configuration kept, or left half-way, is not.
row triggers-pending run installed='*' states=cmake:triggers-pending,git:triggers-awaited -- \
  rc=0 network=no
row removed-or-half-installed run installed='*' \
  states=cmake:config-files,git:half-configured,pkg-config:unpacked -- \
  rc=0 installs=cmake,git,pkg-config never=qt6-base-dev
row some-installed run installed=qt6-base-dev,cmake -- \
  rc=0 installs=ninja-build,libsqlite3-dev never=qt6-base-dev,cmake
row package-not-found test unknown=trayer -- \
  rc=0 installs=xvfb,qt6-base-dev never=trayer says='trayer.*package lists'
row nothing-found run unknown=qt6-base-dev,cmake installed='*,!qt6-base-dev,!cmake' -- \
  rc=1 says='none of the missing packages'
row would-remove-another test removes=pulseaudio:pipewire-audio -- \
  rc=0 installs=pipewire,xvfb never=pulseaudio \
  says='^Skipped pulseaudio: installing it would remove pipewire-audio\.$'
row only-what-would-remove test installed='*,!pulseaudio' removes=pulseaudio:pipewire-audio -- \
  rc=0 network=no says='^Skipped pulseaudio'
row apt-fails run install-fails='E: Sub-process /usr/bin/dpkg returned an error code (1)' -- \
  rc=1 says='dpkg returned an error code'
row lock-held run \
  install-fails='E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (unattended-upgr)' -- \
  rc=1 says='held the lock'
row no-network run lists=none \
  update-fails="W: Failed to fetch http://deb.debian.org/debian/dists/bookworm/InRelease  Temporary failure resolving 'deb.debian.org'" -- \
  rc=1 says='could not be reached'
row download-fails run \
  install-fails="E: Failed to fetch http://deb.debian.org/debian/pool/main/c/cmake/cmake_3.25.1-1_amd64.deb  Temporary failure resolving 'deb.debian.org'" -- \
  rc=1 says='could not be reached'
row no-sudo run uid=1000 sudo=none -- \
  rc=1 network=no says='neither root nor has sudo'
row sudo-refuses run uid=1000 sudo=refuses -- \
  rc=1 network=no says='sudo did not allow'
row user-with-sudo run uid=1000 -- \
  rc=0 installs=qt6-base-dev

[ $failures -eq 0 ] || { echo "$failures rows failed"; exit 1; }
