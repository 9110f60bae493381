#!/usr/bin/env bash
# Sets everything up and starts the game in the folder that holds its sounds.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh" play
configure build
compile build tumblegrid tumblegrid_sounds
cd "$root/build/share"
exec "$root/build/tumblegrid" "$@"
