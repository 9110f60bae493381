#!/usr/bin/env bash
# Inside a namespace lab (scripts/lab.sh run --hosts a,b,c), with DISPLAY
# set: Alice's copy listens in host a, Bob's in host c with a computer
# playing it (so it is busy), a computer listens in host a, and the copy in
# host b, on the display, opens its list of games on this network.
# Usage: network_shots.sh ROOT OUTPUT_DIR
set -euo pipefail
root=$1
out=$2
lab=$LAB_SCRIPT
for host in a b c; do "$lab" avahi start "$host"; done
settings=$(mktemp -d)
trap 'rm -rf "$settings"' EXIT
nickname() { # nickname NAME: a settings folder with that nickname
  mkdir -p "$settings/$1/tumblegrid"
  printf '[General]\nnickname=%s\n' "$1" >"$settings/$1/tumblegrid/tumblegrid.conf"
  echo "$settings/$1"
}
listener() { # listener HOST NAME
  (cd "$root/build/share" && exec env XDG_CONFIG_HOME="$(nickname "$2")" QT_QPA_PLATFORM=offscreen \
    SDL_AUDIODRIVER=dummy "$lab" exec "$1" "$root/build/tumblegrid" --listen) >/dev/null 2>&1 &
}
listener a Alice
listener c Bob
(cd "$root/build/share" && exec "$lab" exec a "$root/build/bot/tumblegrid-bot" --listen --port 7532 --level 3 --players 4 --quiet) >/dev/null 2>&1 &
sleep 2
# A computer joins Bob's game: Bob's entry turns busy.
(cd "$root/build/share" && exec "$lab" exec b "$root/build/bot/tumblegrid-bot" --connect "$("$lab" addr c)" --level 1 --quiet) >/dev/null 2>&1 &
(cd "$root/build/share" && exec env XDG_CONFIG_HOME="$(nickname Carol)" QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy \
  "$lab" exec b "$root/build/tumblegrid") >/dev/null 2>&1 &
joiner=$!
window=
for _ in $(seq 100); do
  window=$(xdotool search --all --onlyvisible --pid "$joiner" --name Tumblegrid 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "the joining copy has no window" >&2; exit 1; }
xdotool windowmove "$window" 0 0 windowsize "$window" 640 440
sleep 3
xdotool mousemove --window "$window" $((104 + 40 + 30)) $((144 + 144 + 12)) click 1 # OK on the options panel
sleep 0.5
xdotool mousemove --window "$window" $((464 + 32 + 40)) $((224 + 144 + 10)) click 1 # into "Host:"
sleep 0.3
import -display "$DISPLAY" -window root -crop 640x440+0+0 +repage "$out/network-games-waiting.png"
echo "$out/network-games-waiting.png"
xdotool key --window "$window" Down
sleep 0.5
import -display "$DISPLAY" -window root -crop 640x440+0+0 +repage "$out/network-games-list.png"
echo "$out/network-games-list.png"
