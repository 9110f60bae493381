#!/usr/bin/env bash
# Sets everything up and starts the game in the folder that holds its sounds.
# Usage: scripts/play.sh [game options]
#        scripts/play.sh --computer [--level 1..6]
#   --computer plays the computer opponent on this machine, on a free port;
#   the copy joins it once you press OK on the options panel. Without it the
#   window's "Computer..." button does the same.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh" play
configure build
compile build tumblegrid tumblegrid_sounds tumblegrid-bot
cd "$root/build/share"
# The game looks for the computer beside itself, then on PATH.
PATH="$root/build/bot:$PATH" exec "$root/build/tumblegrid" "$@"
