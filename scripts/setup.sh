#!/usr/bin/env bash
# Installs what is missing from Debian's packages, then configures and builds.
# Usage: scripts/setup.sh [play|test|bench]   (sourced by play.sh, test.sh and bench.sh)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
purpose=${1:-play}

packages=(cmake make g++ pkg-config qt6-base-dev libsdl2-dev fonts-dejavu-core fonts-dejavu-extra libavahi-client-dev)
# Games on this network go through the system's zeroconf daemon.
packages+=(avahi-daemon)
if [ "$purpose" = test ] || [ "$purpose" = bench ]; then
  packages+=(libbenchmark-dev)
fi
if [ "$purpose" = test ]; then
  packages+=(clang)
  # appstreamcli and desktop-file-validate check the metainfo and the desktop entry, man
  # checks the man pages, dpkg-dev lets cpack work out the package's dependencies.
  packages+=(appstream desktop-file-utils dpkg-dev man-db)
  # The namespace lab (scripts/lab.sh): its hosts' own system buses and
  # avahi-daemons, and avahi-browse to check what they publish.
  packages+=(dbus dbus-bin iproute2 util-linux avahi-utils)
fi
if [ "$purpose" = test ] || [ "$purpose" = bench ]; then
  # The tests of real network paths: namespaces joined by veth pairs (iproute2),
  # a peer that vanishes (nftables drops), and a slow lossy link (vde_switch and
  # wirefilter add delay, jitter and loss, as this kernel has no netem).
  packages+=(iproute2 nftables vde-switch vde-wirefilter)
fi
if [ "$purpose" = bench ]; then
  # The round trip is measured on a real X server as well as offscreen.
  packages+=(xvfb xauth qt6-qpa-plugins)
fi

updated=no
install_missing() { # install_missing PACKAGE...
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "Installing: ${missing[*]}"
  local as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  if [ "$updated" = no ]; then
    "${as_root[@]}" apt-get update -qq
    updated=yes
  fi
  # A service that a package would start (avahi-daemon, dbus) stays stopped:
  # nothing of ours runs on the machine's own interfaces, and the tests start
  # their own daemons in namespaces. An existing policy is left as it is.
  local policy=/usr/sbin/policy-rc.d own_policy=no was_running=no
  pgrep -x avahi-daemon >/dev/null 2>&1 && was_running=yes
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | "${as_root[@]}" tee "$policy" >/dev/null
    "${as_root[@]}" chmod 755 "$policy"
    own_policy=yes
  fi
  local status=0
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" || status=$?
  [ "$own_policy" = no ] || "${as_root[@]}" rm -f "$policy"
  # An init that ignores the policy (systemd's socket activation) may still have started it.
  if [ "$was_running" = no ] && pgrep -x avahi-daemon >/dev/null 2>&1; then
    "${as_root[@]}" systemctl stop avahi-daemon.socket avahi-daemon.service 2>/dev/null ||
      "${as_root[@]}" avahi-daemon --kill 2>/dev/null || true
  fi
  return "$status"
}
install_missing "${packages[@]}"
if [ "$purpose" = test ]; then
  # The fuzz run's sanitizer runtime matches whichever clang Debian installed.
  clang_major=$(clang --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n 1)
  install_missing "libclang-rt-${clang_major}-dev"
fi

jobs=$(nproc 2>/dev/null || echo 2)
configure() { # configure DIR [cmake options...]
  local dir=$1
  shift
  cmake -S "$root" -B "$root/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}
compile() { # compile DIR [targets...]
  local dir=$1
  shift
  local targets=()
  [ $# -eq 0 ] || targets=(--target "$@")
  cmake --build "$root/$dir" -j"$jobs" "${targets[@]}"
}
