#!/usr/bin/env bash
# Takes screenshots of the game on a virtual X server: the window as it starts,
# a message box, the window with "Server Mode" ticked and a bomb chosen, the
# window at twice the size (QT_SCALE_FACTOR=2), the window filling the
# screen, its layout grown with it, and the two copies of a won game side by
# side, played by presses on their boards; then the high-contrast look in the
# middle of a game and at its end, the hint against the computer, the
# statistics window with the player's record, and the window of every key.
# As root, also the list of games on this network, with two games and a
# computer in it, on daemons of a namespace lab (scripts/network_shots.sh).
# Usage: scripts/screenshots.sh [OUTPUT_DIR]   (default: build/screenshots)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh" play
install_missing xvfb xauth x11-utils imagemagick xdotool
configure build
compile build tumblegrid tumblegrid-bot tumblegrid_sounds >/dev/null

out=${1:-$root/build/screenshots}
mkdir -p "$out"
out=$(cd "$out" && pwd)
display=:$((RANDOM % 400 + 200))
port=$((RANDOM % 20000 + 30000))

Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
game=
pair=()
cleanup() {
  [ -z "$game" ] || kill "$game" 2>/dev/null || true
  for copy in "${pair[@]}"; do kill "$copy" 2>/dev/null || true; done
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

start_game() { # start_game [environment assignments...]
  (cd "$root/build/share" && exec env QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy TUMBLEGRID_ZEROCONF=0 "$@" "$root/build/tumblegrid" --port "$port") &
  game=$!
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name Tumblegrid >/dev/null 2>&1 && break
    sleep 0.1
  done
  sleep 1
  # No window manager here: the window keeps its own size, at the corner.
  xdotool windowmove "$(window)" 0 0
  sleep 0.5
}
maximise() { # as a window manager would, with no window manager
  xdotool windowsize "$(window)" 1600 1000
  sleep 0.5
}
stop_game() {
  kill "$game" 2>/dev/null || true
  wait "$game" 2>/dev/null || true
  game=
}
shot() { # shot NAME X Y WIDTH HEIGHT
  import -display "$display" -window root -crop "$4x$5+$2+$3" +repage "$out/$1.png"
  echo "$out/$1.png"
}
window() { xdotool search --onlyvisible --name Tumblegrid | head -n 1; }
click() { # click X Y, relative to the game's window
  xdotool mousemove --window "$(window)" "$1" "$2" click 1
  sleep 0.3
}

# As it starts, at its own size: both group frames, "Host:", the ticked "Sound".
start_game
shot window 0 0 660 460
# After OK on the options panel: the words over the board say what to do.
click $((104 + 40 + 30)) $((144 + 144 + 12))
shot start-words 0 0 660 460
# A message box: Connect without a host.
xdotool key --window "$(window)" alt+c
sleep 1
shot box 500 300 600 400
xdotool key Return
sleep 0.5
# "Server Mode" ticked, and a bomb disc chosen, which shows the bombs' OK
# and Cancel inside their frame.
click $((464 + 16 + 6)) $((224 + 120 + 8))
click $((464 + 8 + 30)) $((120 + 16 + 8))
shot ticks 0 0 660 460
stop_game

# The whole window at twice the size.
start_game QT_SCALE_FACTOR=2
shot doubled 0 0 1300 890
stop_game

# Maximised: the layout scales with the window, centred.
start_game
maximise
shot maximised 0 0 1600 1000
stop_game

# A won game on two copies: the listener (left) and the connector (right),
# each moving by a press on its board. Player 2 wins down column 3; the
# winning line is ringed on both, the opponent's last disc dotted.
copy_window() { xdotool search --all --onlyvisible --pid "$1" --name Tumblegrid 2>/dev/null | head -n 1; }
start_copy() { # start_copy LEFT OPTIONS...: starts a copy and puts its window at LEFT
  local left=$1
  shift
  (cd "$root/build/share" && exec env QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy TUMBLEGRID_ZEROCONF=0 "$root/build/tumblegrid" --port "$port" "$@") &
  local pid=$!
  pair+=("$pid")
  for _ in $(seq 100); do
    [ -n "$(copy_window "$pid")" ] && break
    sleep 0.1
  done
  sleep 1
  xdotool windowmove "$(copy_window "$pid")" "$left" 0 windowsize "$(copy_window "$pid")" 640 440
  sleep 0.5
}
press_on() { # press_on PID X Y, relative to that copy's window
  xdotool mousemove --window "$(copy_window "$1")" "$2" "$3" click 1
  sleep 0.4
}
start_copy 0 --listen
start_copy 660 --connect 127.0.0.1
listener=${pair[0]}
connector=${pair[1]}
press_on "$listener" $((104 + 40 + 30)) $((144 + 144 + 12))  # OK on the options panel
press_on "$connector" $((104 + 40 + 30)) $((144 + 144 + 12)) # OK, and the connector joins
sleep 1
board_press() { press_on "$1" $((56 * ($2 - 1) + 32)) 250; } # board_press PID COLUMN
for move in 3 4 3 4 3 4 3; do
  if [ "$move" = 3 ]; then board_press "$connector" 3; else board_press "$listener" 4; fi
done
sleep 1
shot won-game-listener 0 0 640 440
shot won-game-connector 660 0 640 440
# The titles carry the result too (no window manager here draws them).
echo "listener's title: $(xdotool getwindowname "$(copy_window "$listener")")"
echo "connector's title: $(xdotool getwindowname "$(copy_window "$connector")")"

for copy in "${pair[@]}"; do kill "$copy" 2>/dev/null || true; wait "$copy" 2>/dev/null || true; done
pair=()

# The copies below remember their look and record in a folder of this run's
# own, and find the computer in the build tree.
config=$(mktemp -d)
export XDG_CONFIG_HOME=$config PATH="$root/build/bot:$PATH"
key_on() { # key_on PID KEYS: real key presses, with the keyboard focus on that copy
  xdotool windowfocus --sync "$(copy_window "$1")" 2>/dev/null || true
  xdotool key "$2"
  sleep 0.5
}
dialog_shot() { # dialog_shot NAME TITLE: a window of the game by its exact title
  local id
  for _ in $(seq 30); do
    id=$(xdotool search --onlyvisible --name "^$2\$" 2>/dev/null | head -n 1)
    [ -n "$id" ] && break
    sleep 0.1
  done
  import -display "$display" -window "$id" "$out/$1.png"
  echo "$out/$1.png"
}

# High contrast (Ctrl+L on each copy): four moves in, then player 2's win
# down column 3.
start_copy 0 --listen
start_copy 660 --connect 127.0.0.1
listener=${pair[0]}
connector=${pair[1]}
for copy in "$listener" "$connector"; do
  press_on "$copy" 300 440 # the window itself, clear of every control
  key_on "$copy" ctrl+l
  press_on "$copy" $((104 + 40 + 30)) $((144 + 144 + 12))
done
sleep 1
for move in 3 4 3 4; do
  if [ "$move" = 3 ]; then board_press "$connector" 3; else board_press "$listener" 4; fi
done
sleep 0.5
shot high-contrast-mid-game 660 0 640 440
for move in 3 4 3; do
  if [ "$move" = 3 ]; then board_press "$connector" 3; else board_press "$listener" 4; fi
done
sleep 1
shot high-contrast-won-listener 0 0 640 440
shot high-contrast-won-connector 660 0 640 440
for copy in "${pair[@]}"; do kill "$copy" 2>/dev/null || true; wait "$copy" 2>/dev/null || true; done
pair=()

# Against the computer (the look is the standard one again, with a record
# from earlier starts): two moves each, then the hint.
rm -rf "${config:?}"/*
mkdir -p "$config/tumblegrid"
printf '[record]\npeople\\won=3\npeople\\lost=2\npeople\\left=1\ncomputer-level-1\\lost=1\ncomputer-level-4\\drawn=1\n' >"$config/tumblegrid/tumblegrid.conf"
start_copy 0 --computer --level 1
player=${pair[0]}
press_on "$player" $((104 + 40 + 30)) $((144 + 144 + 12))
sleep 2
board_press "$player" 4
sleep 1.5
board_press "$player" 5
sleep 1.5
key_on "$player" ctrl+h
sleep 1.5
shot hint 0 0 640 440
# Stats: the statistics block beside the record.
press_on "$player" $((464 + 8 + 76)) $((224 + 168 + 12))
dialog_shot statistics "Statistics"
key_on "$player" ctrl+question
dialog_shot shortcuts "Tumblegrid keyboard shortcuts"
rm -rf "$config"

# The games on this network, as a joining copy lists them.
if [ "$(id -u)" -eq 0 ]; then
  "$root/scripts/lab.sh" run --hosts a,b,c -- "$root/scripts/network_shots.sh" "$root" "$out"
else
  echo "The list of games on this network needs root for its namespace lab: not taken."
fi
