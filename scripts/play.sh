#!/usr/bin/env bash
# Sets everything up and starts the game in the folder that holds its sounds.
# Usage: scripts/play.sh [game options]
#        scripts/play.sh --computer [computer options, e.g. --level 3 --port N]
#   --computer starts the computer opponent listening on this machine and a
#   copy of the game that joins it once you press OK on the options panel.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh" play
if [ "${1:-}" = --computer ]; then
  shift
  configure build
  compile build tumblegrid tumblegrid_sounds tumblegrid-bot
  port=7531 # the default game port
  args=("$@")
  for ((i = 0; i < ${#args[@]}; i++)); do
    [ "${args[i]}" != --port ] || port=${args[i + 1]:-$port}
  done
  cd "$root/build/share"
  "$root/build/bot/tumblegrid-bot" --listen "$@" &
  bot=$!
  trap 'kill "$bot" 2>/dev/null || true' EXIT
  sleep 0.3
  kill -0 "$bot" 2>/dev/null || { echo "The computer opponent could not start (is port $port taken?)" >&2; exit 1; }
  "$root/build/tumblegrid" --connect 127.0.0.1 --port "$port"
  exit
fi
configure build
compile build tumblegrid tumblegrid_sounds
cd "$root/build/share"
exec "$root/build/tumblegrid" "$@"
