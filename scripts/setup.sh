#!/usr/bin/env bash
# Installs what is missing from Debian's packages, then configures and builds.
# Usage: scripts/setup.sh [play|test|bench]   (sourced by play.sh, test.sh and bench.sh)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
purpose=${1:-play}

packages=(cmake make g++ pkg-config qt6-base-dev libsdl2-dev fonts-dejavu-core fonts-dejavu-extra)
if [ "$purpose" = test ] || [ "$purpose" = bench ]; then
  packages+=(libbenchmark-dev)
fi
if [ "$purpose" = test ]; then
  packages+=(clang)
  # appstreamcli and desktop-file-validate check the metainfo and the desktop entry, man
  # checks the man pages, dpkg-dev lets cpack work out the package's dependencies.
  packages+=(appstream desktop-file-utils dpkg-dev man-db)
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
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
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
