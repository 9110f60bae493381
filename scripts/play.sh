#!/usr/bin/env bash
# Sets everything up and starts the game in the folder that holds its sounds.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh" play
build build -DBUILD_TESTING=OFF -DTUMBLEGRID_BENCH=OFF
cd "$root/build/share"
exec "$root/build/tumblegrid" "$@"
